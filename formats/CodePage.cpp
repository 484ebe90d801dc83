/*
 * Converts between 8-bit text and QString through Windows-1252, and lowers case on the bytes
 * themselves. Both directions share one row of 32 characters for 0x80-0x9F; outside it, byte and
 * character have the same number. Lowering and comparing share a table built at compile time, so
 * neither depends on the locale.
 */
#include "formats/CodePage.h"

#include <array>

namespace vorn {

namespace {

// The 0x80-0x9F row of Windows-1252; the five bytes it leaves unassigned keep their own number.
constexpr std::array<char16_t, 32> kHighRow = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t toChar(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHighRow[byte - 0x80] : char16_t(byte);
}

// -1 when the character has no byte.
int toByte(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    // U+20AC is found at index 0 and gives 0x80; an unassigned byte such as 0x81 finds its own
    // number at index 1.
    for (std::size_t i = 0; i < kHighRow.size(); ++i) {
        if (kHighRow[i] == ch)
            return int(0x80 + i);
    }
    return -1;
}

constexpr std::array<unsigned char, 256> makeLowerTable()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = static_cast<unsigned char>(i);
    for (int i = 'A'; i <= 'Z'; ++i)
        table[std::size_t(i)] = static_cast<unsigned char>(i + 0x20);
    for (int i = 0xC0; i <= 0xDE; ++i) {
        // Adding 0x20 here would turn it into 0xF7, the division sign.
        if (i != 0xD7) // the multiplication sign
            table[std::size_t(i)] = static_cast<unsigned char>(i + 0x20);
    }
    // These four capitals do not follow the 0x20 distance of the ranges above, or lie outside
    // them, so each pair is set by hand.
    table[0x8A] = 0x9A;
    table[0x8C] = 0x9C;
    table[0x8E] = 0x9E;
    table[0x9F] = 0xFF;
    return table;
}

constexpr std::array<unsigned char, 256> kLower = makeLowerTable();

} // namespace

QString ToDisplay(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char b : bytes)
        *out++ = QChar(toChar(static_cast<unsigned char>(b)));
    return text;
}

QByteArray FromDisplay(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        // A character beyond the first plane is one '?', not two.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        // After a skipped pair ch still holds the high surrogate, which has no byte, so the pair
        // yields its single '?'. A lone surrogate gives one too.
        const int b = toByte(ch);
        bytes.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return bytes;
}

QByteArray LowerBytes(QByteArrayView bytes)
{
    QByteArray lower(bytes.size(), Qt::Uninitialized);
    char* out = lower.data();
    for (char b : bytes)
        *out++ = static_cast<char>(kLower[static_cast<unsigned char>(b)]);
    return lower;
}

bool EqualLowered(QByteArrayView a, QByteArrayView b)
{
    // Lowering keeps the length, so different sizes can never match, and the loop may index both
    // by a's size.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (kLower[static_cast<unsigned char>(a[i])] != kLower[static_cast<unsigned char>(b[i])])
            return false;
    }
    return true;
}

} // namespace vorn
