#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

inline constexpr int kSoundSampleRate = 44100;

// The loudest sample of each sound, as a fraction of full scale (-6 dBFS): a notice should be
// heard, not startle.
inline constexpr double kSoundPeak = 0.5;

// A user came online: a soft rising two-note chime, about 0.35 s.
std::vector<std::int16_t> SynthesiseOnlineChime(int sampleRate = kSoundSampleRate);

// A whisper arrived: two bright, short pops, about 0.3 s.
std::vector<std::int16_t> SynthesiseMessagePop(int sampleRate = kSoundSampleRate);

} // namespace vorn
