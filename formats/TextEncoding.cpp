#include "formats/TextEncoding.h"

#include "formats/CodePage.h"
#include "formats/CodePageTables.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vorn {
namespace {

constexpr char16_t kEscapeBase = 0xF700;

bool IsEscape(char32_t ch)
{
    return ch >= kEscapeBase + 0x80 && ch <= kEscapeBase + 0xFF;
}

using Page = std::array<char16_t, 256>;

Page MakePage(int codePage)
{
    Page page{};
    for (unsigned b = 0; b <= 0xFF; ++b)
        page[b] = DecodeCodePageByte(codePage, static_cast<unsigned char>(b));
    return page;
}

const Page& PageOf(TTextEncoding encoding)
{
    static const Page cp1250 = MakePage(1250);
    static const Page cp1251 = MakePage(1251);
    return encoding == TTextEncoding::Cp1250 ? cp1250 : cp1251;
}

// The high half of a single-byte page, sorted by character, for the way back.
using Inverse = std::array<std::pair<char16_t, unsigned char>, 128>;

Inverse MakeInverse(int codePage)
{
    Inverse inverse{};
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        inverse[b - 0x80] = {DecodeCodePageByte(codePage, byte), byte};
    }
    std::sort(inverse.begin(), inverse.end());
    return inverse;
}

const Inverse& InverseOf(TTextEncoding encoding)
{
    static const Inverse cp1250 = MakeInverse(1250);
    static const Inverse cp1251 = MakeInverse(1251);
    static const Inverse cp1252 = MakeInverse(1252);
    switch (encoding) {
    case TTextEncoding::Cp1250:
        return cp1250;
    case TTextEncoding::Cp1251:
        return cp1251;
    default:
        return cp1252;
    }
}

// -1 when the page has no byte for ch.
int SingleByte(const Inverse& inverse, char16_t ch)
{
    if (ch < 0x80)
        return ch;
    const auto it = std::lower_bound(inverse.begin(), inverse.end(), std::pair(ch, uchar(0)));
    return it != inverse.end() && it->first == ch ? it->second : -1;
}

// The length of the valid UTF-8 sequence at bytes[i] and its code point, or 0 when the byte
// there starts none (or starts the sequence of an escape character).
int Utf8Sequence(QByteArrayView bytes, qsizetype i, char32_t& point)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        point = (point << 6) | (next & 0x3Fu);
    }
    if (point < min || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) || IsEscape(point))
        return 0;
    return length;
}

QString DecodeUtf8(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t point = 0;
        const int length = Utf8Sequence(bytes, i, point);
        if (length == 0) {
            text += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        if (point >= 0x10000) {
            text += QChar(QChar::highSurrogate(point));
            text += QChar(QChar::lowSurrogate(point));
        } else {
            text += QChar(char16_t(point));
        }
        i += length;
    }
    return text;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The bytes of one character: none when the encoding cannot carry it.
struct TCharBytes
{
    std::array<char, 4> bytes{};
    qsizetype size = 0;

    void Append(char32_t b) { bytes[std::size_t(size++)] = static_cast<char>(b); }
    QByteArrayView View() const { return {bytes.data(), size}; }
};

void AppendUtf8(TCharBytes& out, char32_t point)
{
    if (point < 0x80) {
        out.Append(point);
    } else if (point < 0x800) {
        out.Append(0xC0 | (point >> 6));
        out.Append(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out.Append(0xE0 | (point >> 12));
        out.Append(0x80 | ((point >> 6) & 0x3F));
        out.Append(0x80 | (point & 0x3F));
    } else {
        out.Append(0xF0 | (point >> 18));
        out.Append(0x80 | ((point >> 12) & 0x3F));
        out.Append(0x80 | ((point >> 6) & 0x3F));
        out.Append(0x80 | (point & 0x3F));
    }
}

// Calls each(one, bytes) for every character of text (a surrogate pair as one), with the bytes
// it becomes.
template <typename Each> void ForEachCharacter(QStringView text, TTextEncoding encoding, Each each)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView one = text.sliced(i, pair ? 2 : 1);
        if (pair)
            ++i;
        TCharBytes bytes;
        if (encoding == TTextEncoding::Utf8) {
            if (pair)
                AppendUtf8(bytes, QChar::surrogateToUcs4(one[0], one[1]));
            else if (IsEscape(ch))
                bytes.Append(ch - kEscapeBase);
            else if (!QChar::isSurrogate(ch))
                AppendUtf8(bytes, ch);
        } else if (!pair) {
            const int b = SingleByte(InverseOf(encoding), ch);
            if (b >= 0)
                bytes.Append(char32_t(b));
        }
        each(one, bytes);
    }
}

} // namespace

QString DecodeText(QByteArrayView bytes, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Cp1252:
        return ToDisplay(bytes);
    case TTextEncoding::Utf8:
        return DecodeUtf8(bytes);
    case TTextEncoding::Cp1250:
    case TTextEncoding::Cp1251:
        break;
    }
    const Page& page = PageOf(encoding);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char b : bytes)
        *out++ = QChar(page[static_cast<unsigned char>(b)]);
    return text;
}

QByteArray EncodeText(QStringView text, TTextEncoding encoding)
{
    if (encoding == TTextEncoding::Cp1252)
        return FromDisplay(text);
    QByteArray out;
    out.reserve(text.size());
    ForEachCharacter(text, encoding, [&](QStringView, const TCharBytes& bytes) {
        if (bytes.size == 0)
            out += '?';
        else
            out += bytes.View();
    });
    return out;
}

QString UncarriedCharacters(QStringView text, TTextEncoding encoding)
{
    QString out;
    ForEachCharacter(text, encoding, [&](QStringView one, const TCharBytes& bytes) {
        if (bytes.size == 0 && !out.contains(one))
            out += one;
    });
    return out;
}

QByteArray LowerBytes(QByteArrayView bytes, TTextEncoding encoding)
{
    if (encoding != TTextEncoding::Utf8)
        return LowerBytes(bytes);
    QByteArray lower = bytes.toByteArray();
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

bool EqualLowered(QByteArrayView a, QByteArrayView b, TTextEncoding encoding)
{
    if (encoding != TTextEncoding::Utf8)
        return EqualLowered(a, b);
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

qsizetype CharacterBoundary(QByteArrayView bytes, qsizetype at, TTextEncoding encoding)
{
    if (encoding != TTextEncoding::Utf8 || at <= 0 || at >= bytes.size())
        return at;
    // A valid sequence is at most four bytes long: look back that far for one that runs past
    // at.
    for (qsizetype start = at - 1; start >= 0 && start > at - 4; --start) {
        char32_t point = 0;
        const int length = Utf8Sequence(bytes, start, point);
        if (length > 0)
            return start + length > at ? start : at;
    }
    return at;
}

} // namespace vorn
