#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace vorn {

enum class PcmSampleType
{
    UInt8,
    Int16,
    Int32,
    Float
};

// Uncompressed sound ready for an audio output: interleaved frames, little endian.
struct TPcmSound
{
    int sampleRate = 0;
    int channels = 0;
    PcmSampleType sampleType = PcmSampleType::Int16;
    QByteArray frames;
};

int BytesPerSample(PcmSampleType type);

// Reads a RIFF/WAVE file holding PCM (8, 16, 24 or 32 bits; 24-bit comes back as 32-bit) or
// 32-bit float, plain or in the extensible header. Chunks it does not need are skipped; a data
// chunk cut short by the end of the file gives the whole frames that are there. Anything else
// gives nullopt and, when asked for, the reason.
std::optional<TPcmSound> ReadWav(const QByteArray& file, QString* error = nullptr);

// A whole RIFF/WAVE file: one "fmt " chunk for 16-bit PCM mono and one "data" chunk.
QByteArray EncodeMonoWav16(std::span<const std::int16_t> samples, int sampleRate);

} // namespace vorn
