#include "formats/WavFile.h"
#include "tools/make-sounds/NotificationSounds.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

using namespace vorn;

namespace {

struct SoundCase
{
    const char* name;
    std::vector<std::int16_t> (*synthesise)(int);
    const char* committedFile;
    double minSeconds;
    double maxSeconds;
};

const SoundCase kSounds[] = {
    {"online", &SynthesiseOnlineChime, "sounds/online.wav", 0.3, 0.4},
    {"message", &SynthesiseMessagePop, "sounds/message.wav", 0.25, 0.35},
};

int Peak(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    for (const std::int16_t sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    return peak;
}

TEST(NotificationSounds, AreShortAndNeitherClipNorClick)
{
    for (const SoundCase& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const std::vector<std::int16_t> samples = sound.synthesise(kSoundSampleRate);
        ASSERT_FALSE(samples.empty());
        const double seconds = double(samples.size()) / kSoundSampleRate;
        EXPECT_GE(seconds, sound.minSeconds);
        EXPECT_LE(seconds, sound.maxSeconds);

        // Scaled to the chosen peak, well below full scale.
        EXPECT_NEAR(Peak(samples), kSoundPeak * 32767, 1.0);
        // A sound that starts or stops away from zero clicks.
        EXPECT_LE(std::abs(int(samples.front())), 16);
        EXPECT_LE(std::abs(int(samples.back())), 16);
    }
}

// The files the program plays are the generator's output: a change to the synthesis that was
// not followed by running make-sounds shows here. One step of rounding is allowed, for another
// maths library.
TEST(NotificationSounds, CommittedFilesAreWhatTheGeneratorMakes)
{
    for (const SoundCase& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        QFile file(QStringLiteral(VORN_SOURCE_DIR "/") + QLatin1String(sound.committedFile));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        const QByteArray committed = file.readAll();
        EXPECT_LT(committed.size(), 100 * 1024);

        const std::vector<std::int16_t> samples = sound.synthesise(kSoundSampleRate);
        const QByteArray made = EncodeMonoWav16(samples, kSoundSampleRate);
        ASSERT_EQ(committed.size(), made.size());
        EXPECT_EQ(committed.left(44).toHex(), made.left(44).toHex());

        const std::optional<TPcmSound> read = ReadWav(committed);
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(read->frames.size(), qsizetype(2 * samples.size()));
        int worst = 0;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const auto at = qsizetype(2 * k);
            const int value = qFromLittleEndian<qint16>(read->frames.constData() + at);
            worst = std::max(worst, std::abs(value - int(samples[k])));
        }
        EXPECT_LE(worst, 1);
    }
}

} // namespace
