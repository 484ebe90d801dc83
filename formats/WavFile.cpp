/*
 * Reads RIFF/WAVE bytes into interleaved little-endian frames, and builds such a file from 16-bit
 * mono samples. Reading walks the chunks from byte 12 until it has the data chunk, and judges the
 * sample type, channels and rate only after that walk. What passes is cut to whole frames, and
 * 24-bit samples are widened last. The writer shares no state with the reader and works out its
 * sizes before it writes the first byte.
 */
#include "formats/WavFile.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace vorn {
namespace {

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;
constexpr int kMaxChannels = 8;
constexpr quint32 kMinSampleRate = 1000;
constexpr quint32 kMaxSampleRate = 384000;

// Reads a little-endian number at any offset, aligned or not. It checks no bounds: the caller must
// have made sure that sizeof(T) bytes are there.
template <typename T> T Le(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

// Lets ReadWav store the reason and leave in one statement; a caller that wants no reason passes
// null.
std::optional<TPcmSound> Fail(QString* error, const QString& reason)
{
    if (error != nullptr)
        *error = reason;
    return std::nullopt;
}

// The fields of the "fmt " chunk. For an extensible header, tag holds the sub-format's tag, so
// later checks need not know of that header.
struct Format
{
    quint16 tag = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
};

// The samples' container in the file (bits) and what they become for the output.
std::optional<PcmSampleType> SampleTypeFor(const Format& format)
{
    if (format.tag == kFormatFloat)
        return format.bitsPerSample == 32 ? std::optional(PcmSampleType::Float) : std::nullopt;
    if (format.tag != kFormatPcm)
        return std::nullopt;
    switch (format.bitsPerSample) {
    case 8:
        return PcmSampleType::UInt8;
    case 16:
        return PcmSampleType::Int16;
    // Both come out as Int32, which is true of 24-bit data only because ReadWav passes it through
    // Widen24 afterwards.
    case 24:
    case 32:
        return PcmSampleType::Int32;
    default:
        return std::nullopt;
    }
}

// Audio outputs take no 24-bit samples: each goes into the top three bytes of a 32-bit one.
QByteArray Widen24(const QByteArray& data)
{
    // The bytes 01 02 03 become 00 01 02 03. The value grows by a factor of 256 and keeps its
    // sign, since the old top byte is the new top byte.
    const qsizetype samples = data.size() / 3;
    QByteArray wide(samples * 4, Qt::Uninitialized);
    for (qsizetype k = 0; k < samples; ++k) {
        // The array starts uninitialized, so the low byte has to be written too.
        wide[4 * k] = 0;
        wide[4 * k + 1] = data[3 * k];
        wide[4 * k + 2] = data[3 * k + 1];
        wide[4 * k + 3] = data[3 * k + 2];
    }
    return wide;
}

} // namespace

int BytesPerSample(PcmSampleType type)
{
    switch (type) {
    case PcmSampleType::UInt8:
        return 1;
    case PcmSampleType::Int16:
        return 2;
    case PcmSampleType::Int32:
    case PcmSampleType::Float:
        return 4;
    }
    // Reached only by a value outside the enumeration.
    return 0;
}

std::optional<TPcmSound> ReadWav(const QByteArray& file, QString* error)
{
    // The size at byte 4 is not consulted; the real length of the file bounds the walk below.
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return Fail(error, QStringLiteral("not a RIFF/WAVE file"));

    std::optional<Format> format;
    std::optional<QByteArray> data;
    qsizetype at = 12;
    // Stops at the first data chunk, or when fewer than 8 bytes are left for a chunk header.
    while (at + 8 <= file.size() && !data) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype body = at + 8;
        const qsizetype size = Le<quint32>(file, at + 4);
        // size is what the header claims, present what the file really holds of it. Bounds checks
        // and copies use present; only the step to the next chunk uses size.
        const qsizetype present = std::min(size, file.size() - body);
        if (id == "fmt ") {
            // The reads below reach up to byte 15 of the chunk.
            if (present < 16)
                return Fail(error, QStringLiteral("format chunk too short"));
            Format f;
            f.tag = Le<quint16>(file, body);
            f.channels = Le<quint16>(file, body + 2);
            f.sampleRate = Le<quint32>(file, body + 4);
            f.blockAlign = Le<quint16>(file, body + 12);
            f.bitsPerSample = Le<quint16>(file, body + 14);
            if (f.tag == kFormatExtensible) {
                // The real format is the first two bytes of the sub-format GUID.
                if (present < 40)
                    return Fail(error, QStringLiteral("extensible format chunk too short"));
                f.tag = Le<quint16>(file, body + 24);
            }
            // A second format chunk ahead of the data replaces the first.
            format = f;
        } else if (id == "data") {
            if (!format)
                return Fail(error, QStringLiteral("data before the format chunk"));
            data = file.mid(body, present);
        }
        // Chunks start at even offsets: a 5-byte chunk at 12 has its body at 20, and the next
        // header is at 26, not 25. A size beyond the end of the file puts at past it and ends the
        // loop.
        at = body + size + (size & 1);
    }
    if (!format)
        return Fail(error, QStringLiteral("no format chunk"));
    if (!data)
        return Fail(error, QStringLiteral("no data chunk"));

    const std::optional<PcmSampleType> type = SampleTypeFor(*format);
    if (!type) {
        return Fail(error, QStringLiteral("unsupported sample format %1, %2 bits")
                               .arg(format->tag)
                               .arg(format->bitsPerSample));
    }
    if (format->channels < 1 || format->channels > kMaxChannels)
        return Fail(error, QStringLiteral("unsupported channel count %1").arg(format->channels));
    if (format->sampleRate < kMinSampleRate || format->sampleRate > kMaxSampleRate)
        return Fail(error, QStringLiteral("unsupported sample rate %1").arg(format->sampleRate));
    // Never zero here: SampleTypeFor let through only 8, 16, 24 or 32 bits, and there is at least
    // one channel. Stereo at 24 bits gives 2 * 24 / 8 = 6.
    const int frameBytes = format->channels * format->bitsPerSample / 8;
    if (format->blockAlign != frameBytes)
        return Fail(
            error, QStringLiteral("block size %1 does not fit the format").arg(format->blockAlign));

    // With 6-byte frames, 1003 bytes are cut to 1002. This also hands Widen24 a multiple of three.
    // An empty data chunk gives a sound with no frames, not a failure.
    QByteArray frames = data->left(data->size() - data->size() % frameBytes);
    if (format->bitsPerSample == 24)
        frames = Widen24(frames);
    return TPcmSound{int(format->sampleRate), format->channels, *type, std::move(frames)};
}

QByteArray EncodeMonoWav16(std::span<const std::int16_t> samples, int sampleRate)
{
    constexpr quint16 kChannels = 1;
    constexpr quint16 kBitsPerSample = 16;
    constexpr quint16 kBlockAlign = kChannels * kBitsPerSample / 8;
    constexpr quint32 kFmtChunkSize = 16;
    // Both size fields depend on this: three samples make 6 data bytes and a RIFF size of 42. No
    // samples still give a valid 44-byte file.
    const auto dataSize = static_cast<quint32>(samples.size() * kBlockAlign);

    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    // QDataStream writes big endian unless told otherwise, so this comes before the first number.
    out.setByteOrder(QDataStream::LittleEndian);
    // writeRawData adds no length prefix, as operator<< would for a character string.
    out.writeRawData("RIFF", 4);
    // Everything after this field: "WAVE", the fmt chunk with its header, the data chunk header.
    out << static_cast<quint32>(4 + 8 + kFmtChunkSize + 8 + dataSize);
    out.writeRawData("WAVE", 4);
    out.writeRawData("fmt ", 4);
    out << kFmtChunkSize;
    out << kFormatPcm;
    out << kChannels;
    out << static_cast<quint32>(sampleRate);
    out << static_cast<quint32>(sampleRate) * kBlockAlign; // bytes per second
    out << kBlockAlign;
    out << kBitsPerSample;
    out.writeRawData("data", 4);
    out << dataSize;
    for (const std::int16_t sample : samples)
        out << static_cast<qint16>(sample);
    // The samples are 16-bit, so the data chunk never needs its odd-length pad byte.
    return file;
}

} // namespace vorn
