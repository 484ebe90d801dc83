#include "tools/make-sounds/NotificationSounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn {
namespace {

struct Partial
{
    double ratio; // to the tone's frequency
    double gain;
};

struct Tone
{
    double start;          // s
    double frequency;      // Hz, where the pitch settles
    double startFrequency; // Hz, where the pitch begins; the glide is exponential
    double glideTime;      // s, time constant of the glide
    double attack;         // s
    double decay;          // s, time constant of the fundamental's decay
    std::vector<Partial> partials;
};

// Upper partials die away faster than the fundamental, as in a struck or plucked body, so the
// tone mellows as it fades.
constexpr double kPartialDampingPerRatio = 0.7;

void AddTone(std::vector<double>& out, double sampleRate, const Tone& tone)
{
    const auto first = static_cast<std::size_t>(std::lround(tone.start * sampleRate));
    double phase = 0.0;
    for (std::size_t i = first; i < out.size(); ++i) {
        const double t = static_cast<double>(i - first) / sampleRate;
        const double frequency =
            tone.frequency + (tone.startFrequency - tone.frequency) * std::exp(-t / tone.glideTime);
        // A raised-cosine attack: a hard edge would click.
        const double rise =
            t < tone.attack ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / tone.attack) : 1.0;
        double sample = 0.0;
        for (const Partial& partial : tone.partials) {
            const double damping = 1.0 + kPartialDampingPerRatio * (partial.ratio - 1.0);
            sample += partial.gain * std::exp(-t * damping / tone.decay) *
                      std::sin(partial.ratio * phase);
        }
        out[i] += rise * sample;
        phase += 2.0 * std::numbers::pi * frequency / sampleRate;
    }
}

// Fades the tail out to silence, scales the loudest sample to the target peak and rounds to
// 16 bits.
std::vector<std::int16_t> Finish(std::vector<double> mix, double sampleRate, double fadeTime)
{
    const auto fade = std::min(mix.size(), static_cast<std::size_t>(fadeTime * sampleRate));
    for (std::size_t k = 0; k < fade; ++k) {
        const double x = static_cast<double>(k + 1) / static_cast<double>(fade);
        mix[mix.size() - fade + k] *= 0.5 + 0.5 * std::cos(std::numbers::pi * x);
    }
    double peak = 0.0;
    for (const double sample : mix)
        peak = std::max(peak, std::abs(sample));
    const double scale = peak > 0.0 ? kSoundPeak * 32767.0 / peak : 0.0;

    std::vector<std::int16_t> samples(mix.size());
    std::transform(mix.begin(), mix.end(), samples.begin(), [scale](double sample) {
        return static_cast<std::int16_t>(std::clamp(std::lround(sample * scale), -32767L, 32767L));
    });
    return samples;
}

std::vector<double> Silence(double seconds, double sampleRate)
{
    return std::vector<double>(static_cast<std::size_t>(std::lround(seconds * sampleRate)), 0.0);
}

} // namespace

std::vector<std::int16_t> SynthesiseOnlineChime(int sampleRate)
{
    const auto rate = static_cast<double>(sampleRate);
    // G5 then C6, a rising fourth; the second note rings longer so the chime resolves upwards.
    const std::vector<Partial> partials{{1.0, 1.0}, {2.0, 0.28}, {3.0, 0.09}, {4.0, 0.04}};
    std::vector<double> mix = Silence(0.35, rate);
    AddTone(mix, rate, {0.0, 783.99, 783.99, 1.0, 0.006, 0.075, partials});
    AddTone(mix, rate, {0.105, 1046.50, 1046.50, 1.0, 0.006, 0.095, partials});
    return Finish(std::move(mix), rate, 0.04);
}

std::vector<std::int16_t> SynthesiseMessagePop(int sampleRate)
{
    const auto rate = static_cast<double>(sampleRate);
    // A pop is a short tone whose pitch shoots up as it starts; the strong upper partials make
    // it brighter than the chime. The second pop is a minor third higher.
    const std::vector<Partial> partials{{1.0, 1.0}, {2.0, 0.45}, {3.0, 0.2}};
    std::vector<double> mix = Silence(0.3, rate);
    AddTone(mix, rate, {0.0, 1174.66, 660.0, 0.012, 0.003, 0.032, partials});
    AddTone(mix, rate, {0.125, 1396.91, 780.0, 0.012, 0.003, 0.036, partials});
    return Finish(std::move(mix), rate, 0.03);
}

} // namespace vorn
