/*
 * Builds WAV files in memory, byte by byte, and holds the encoder and the reader to them. FmtBody
 * or ExtensibleBody makes the format fields, Chunk frames them and the samples, and Riff or Wav
 * wraps the result for ReadWav. One test encodes samples, checks each header field and reads the
 * file back; the other two are tables of files that must be read and files that must be refused.
 * The helpers can also write contradictory headers, which the refusal table needs.
 */
#include "formats/WavFile.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

using namespace vorn;

namespace {

// Reads a little-endian number at any byte offset, aligned or not. Nothing checks the range, so
// the caller must know that the array reaches past the last byte read.
template <typename T> T Le(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

// Takes exactly four characters of the id, which is why "fmt " carries its blank. The size field
// leaves out the pad byte: a body of "abc" is written as size 3, then three bytes and a zero, 12
// bytes in all.
QByteArray Chunk(const char* id, const QByteArray& body)
{
    QByteArray chunk(id, 4);
    // Append makes the size follow the id; a stream opened at the start would write over it.
    QDataStream out(&chunk, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(body.size());
    // Appended by hand, because streaming a QByteArray would put a length of its own before the
    // bytes.
    chunk.append(body);
    if (body.size() % 2 != 0)
        chunk.append('\0');
    return chunk;
}

// The size counts the "WAVE" tag and the chunks but not the first eight bytes, so a file without
// chunks says 4 and is 12 bytes long.
QByteArray Riff(const QByteArray& chunks)
{
    QByteArray file("RIFF");
    QDataStream out(&file, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(4 + chunks.size());
    return file + "WAVE" + chunks;
}

// Returns the 16 bytes of the plain header. A negative blockAlign means work it out: 2 channels of
// 16 bits give 4. Zero or more is written as given, for rows that need a wrong value or one the
// division cannot give, as 12 bits / 8 comes out as 1.
QByteArray FmtBody(quint16 tag, quint16 channels, quint32 rate, quint16 bits, int blockAlign = -1)
{
    const auto align = quint16(blockAlign >= 0 ? blockAlign : channels * bits / 8);
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << tag << channels << rate << quint32(rate * align) << align << bits;
    return body;
}

// The extensible header: the usual fields, then valid bits, channel mask and the sub-format
// GUID, whose first two bytes name the real format.
QByteArray ExtensibleBody(quint16 subFormat, quint16 channels, quint32 rate, quint16 bits)
{
    QByteArray body = FmtBody(0xFFFE, channels, rate, bits);
    QDataStream out(&body, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    // 22 is the number of bytes after this field: 2 valid bits, 4 channel mask, 2 sub-format and
    // the 14 appended below. With the 16 in front and the field itself the body is 40 bytes.
    out << quint16(22) << bits << quint32(0) << subFormat;
    body.append(QByteArray::fromHex("000000001000800000aa00389b71"));
    return body;
}

QByteArray Wav(const QByteArray& fmtBody, const QByteArray& data)
{
    return Riff(Chunk("fmt ", fmtBody) + Chunk("data", data));
}

TEST(EncodeMonoWav16, WritesTheCanonicalHeaderAndReadsBack)
{
    struct Case
    {
        const char* name;
        std::vector<std::int16_t> samples;
        int sampleRate;
    };
    const std::vector<Case> cases{
        {"no samples", {}, 44100},
        {"odd count, both extremes", {-32768, 32767, 0, -1, 1}, 44100},
        {"another rate", {100, -100, 200, -200}, 8000},
        {"a second of sound", std::vector<std::int16_t>(48000, -7), 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = EncodeMonoWav16(c.samples, c.sampleRate);
        const auto dataBytes = quint32(2 * c.samples.size());
        // An ASSERT, since the reads below rely on the length. Five samples make 10 data bytes, a
        // file of 54 and a RIFF size of 46; no samples still leave the 44 bytes of header.
        ASSERT_EQ(file.size(), 44 + qsizetype(dataBytes));
        EXPECT_EQ(file.left(4), "RIFF");
        EXPECT_EQ(Le<quint32>(file, 4), quint32(file.size() - 8));
        EXPECT_EQ(file.mid(8, 4), "WAVE");
        EXPECT_EQ(file.mid(12, 4), "fmt ");
        EXPECT_EQ(Le<quint32>(file, 16), 16u);
        EXPECT_EQ(Le<quint16>(file, 20), 1u); // PCM
        EXPECT_EQ(Le<quint16>(file, 22), 1u); // mono
        EXPECT_EQ(Le<quint32>(file, 24), quint32(c.sampleRate));
        EXPECT_EQ(Le<quint32>(file, 28), quint32(2 * c.sampleRate));
        EXPECT_EQ(Le<quint16>(file, 32), 2u);
        EXPECT_EQ(Le<quint16>(file, 34), 16u);
        EXPECT_EQ(file.mid(36, 4), "data");
        EXPECT_EQ(Le<quint32>(file, 40), dataBytes);

        const std::optional<TPcmSound> sound = ReadWav(file);
        ASSERT_TRUE(sound.has_value());
        EXPECT_EQ(sound->sampleRate, c.sampleRate);
        EXPECT_EQ(sound->channels, 1);
        EXPECT_EQ(sound->sampleType, PcmSampleType::Int16);
        // For the row without samples this is an empty array: a data chunk of size 0 is a sound
        // with no frames, not an error.
        EXPECT_EQ(sound->frames, file.mid(44));
    }
}

TEST(ReadWav, ReadsTheFormatsAndLayoutsFoundInTheWild)
{
    const QByteArray stereo8 = QByteArray::fromHex("0080ff7f");
    const QByteArray float32 = QByteArray::fromHex("0000803f000080bf");
    // Six bytes: three mono frames, or one and a half in 16-bit stereo, where only the first four
    // bytes may come back.
    const QByteArray pcm16 = QByteArray::fromHex("0100feff0300");
    struct Case
    {
        const char* name;
        QByteArray file;
        int sampleRate;
        int channels;
        PcmSampleType type;
        QByteArray frames;
    };
    // The row with the oversized data chunk adds it after Riff has written its size, so that size
    // covers the format chunk alone. It passes only if the reader goes by the bytes that are there
    // and trusts neither size field.
    const std::vector<Case> cases{
        {"8-bit stereo", Wav(FmtBody(1, 2, 22050, 8), stereo8), 22050, 2, PcmSampleType::UInt8,
         stereo8},
        // Each 24-bit sample lands in the top three bytes of a 32-bit one.
        {"24-bit", Wav(FmtBody(1, 1, 48000, 24), QByteArray::fromHex("112233ffeedd")), 48000, 1,
         PcmSampleType::Int32, QByteArray::fromHex("0011223300ffeedd")},
        {"32-bit float", Wav(FmtBody(3, 1, 44100, 32), float32), 44100, 1, PcmSampleType::Float,
         float32},
        {"extensible PCM", Wav(ExtensibleBody(1, 1, 44100, 16), pcm16), 44100, 1,
         PcmSampleType::Int16, pcm16},
        {"extensible float", Wav(ExtensibleBody(3, 2, 96000, 32), float32), 96000, 2,
         PcmSampleType::Float, float32},
        {"longer fmt chunk and odd-sized chunks with pad bytes on the way",
         Riff(Chunk("LIST", "abc") + Chunk("fmt ", FmtBody(1, 1, 8000, 16) + "xy") +
              Chunk("fact", "z") + Chunk("data", pcm16)),
         8000, 1, PcmSampleType::Int16, pcm16},
        {"chunks after the data are not needed",
         Wav(FmtBody(1, 1, 8000, 16), pcm16) + Chunk("LIST", "tail"), 8000, 1, PcmSampleType::Int16,
         pcm16},
        // A recorder that never came back to write the size; and a file cut mid-frame.
        {"data size beyond the end of the file",
         Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16))) + "data" + QByteArray("\xff\xff\xff\xff", 4) +
             pcm16,
         8000, 1, PcmSampleType::Int16, pcm16},
        {"a part frame at the end is dropped", Wav(FmtBody(1, 2, 8000, 16), pcm16), 8000, 2,
         PcmSampleType::Int16, pcm16.left(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<TPcmSound> sound = ReadWav(c.file, &error);
        ASSERT_TRUE(sound.has_value()) << qPrintable(error);
        EXPECT_EQ(sound->sampleRate, c.sampleRate);
        EXPECT_EQ(sound->channels, c.channels);
        EXPECT_EQ(sound->sampleType, c.type);
        // Compared as hex so that a failure prints readable text.
        EXPECT_EQ(sound->frames.toHex(), c.frames.toHex());
    }
}

TEST(ReadWav, RefusesWhatNoOutputCanPlayAndSaysWhy)
{
    const QByteArray pcm16 = QByteArray::fromHex("01000200");
    const QByteArray fmt = Chunk("fmt ", FmtBody(1, 1, 44100, 16));
    struct Case
    {
        const char* name;
        QByteArray file;
    };
    // Each row spoils one thing. Where the computed block size would be wrong as well, a fitting
    // one is passed: 2 for 12-bit PCM and for no channels, so the refusal does not hang on the
    // block size alone. The short format chunk loses its last field, the bits; the extensible one
    // is cut at 30 of 40 bytes, after the sub-format number but inside the GUID.
    const std::vector<Case> cases{
        {"empty", {}},
        {"not RIFF", QByteArray("RIFX") + Wav(FmtBody(1, 1, 44100, 16), pcm16).mid(4)},
        {"RIFF but not WAVE", QByteArray("RIFF\x04\0\0\0AVI ", 12)},
        {"no format chunk", Riff(Chunk("data", pcm16))},
        {"data before the format", Riff(Chunk("data", pcm16) + fmt)},
        {"no data chunk", Riff(fmt)},
        {"format chunk too short",
         Riff(Chunk("fmt ", FmtBody(1, 1, 44100, 16).left(14)) + Chunk("data", pcm16))},
        {"u-law", Wav(FmtBody(7, 1, 8000, 8), pcm16)},
        {"ADPCM", Wav(FmtBody(2, 1, 8000, 4), pcm16)},
        {"12-bit PCM", Wav(FmtBody(1, 1, 8000, 12, 2), pcm16)},
        {"64-bit float", Wav(FmtBody(3, 1, 8000, 64), pcm16)},
        {"no channels", Wav(FmtBody(1, 0, 8000, 16, 2), pcm16)},
        {"nine channels", Wav(FmtBody(1, 9, 8000, 16), pcm16)},
        {"sample rate 0", Wav(FmtBody(1, 1, 0, 16), pcm16)},
        {"block size that does not fit", Wav(FmtBody(1, 1, 8000, 16, 3), pcm16)},
        {"extensible header cut short", Wav(ExtensibleBody(1, 1, 8000, 16).left(30), pcm16)},
        {"extensible with a compressed sub-format", Wav(ExtensibleBody(2, 1, 8000, 16), pcm16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(ReadWav(c.file, &error).has_value());
        // The string is new for each row, so a message left by an earlier row cannot satisfy this.
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
