/*
 * Checks the text conversions for three single-byte code pages and UTF-8: decoding, encoding,
 * naming the characters an encoding lacks, finding a cut point and folding case. The first tests
 * go both ways over the pages, by the full byte range and then by chosen letters. Later ones ask
 * the same of UTF-8: bytes decoded and encoded again come back unchanged, invalid ones included.
 * The tests share only constants and two helpers, so their order doesn't matter.
 */
#include "formats/TextEncoding.h"

#include <gtest/gtest.h>
#include <set>

using namespace vorn;

namespace {

QByteArray allBytes()
{
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

const char* name(TTextEncoding e)
{
    switch (e) {
    case TTextEncoding::Cp1252:
        return "cp1252";
    case TTextEncoding::Cp1250:
        return "cp1250";
    case TTextEncoding::Cp1251:
        return "cp1251";
    case TTextEncoding::Utf8:
        return "utf-8";
    }
    return "?";
}

constexpr TTextEncoding kSingleByte[] = {TTextEncoding::Cp1252, TTextEncoding::Cp1250,
                                         TTextEncoding::Cp1251};

} // namespace

TEST(TextEncoding, EverySingleBytePageIsABijection)
{
    const QByteArray bytes = allBytes();
    for (const TTextEncoding e : kSingleByte) {
        const QString text = DecodeText(bytes, e);
        // Fatal, because the loop below indexes the text up to 127 and a shorter one would be read
        // past its end. A failure leaves the whole test, later pages included.
        ASSERT_EQ(text.size(), 256) << name(e);
        EXPECT_EQ(EncodeText(text, e), bytes) << name(e);
        std::set<char16_t> distinct;
        for (QChar c : text)
            distinct.insert(c.unicode());
        EXPECT_EQ(distinct.size(), 256u) << name(e);
        // Unassigned bytes count too: Cp1250 turns 0x81 into U+0081 and must take that character
        // back, so nothing is reported.
        EXPECT_EQ(UncarriedCharacters(text, e), QString()) << name(e);
        for (int b = 0; b < 0x80; ++b)
            EXPECT_EQ(text[b].unicode(), b) << name(e) << " ASCII " << b;
    }
}

TEST(TextEncoding, KnowsTheLettersOfEachPage)
{
    // Each row is read in both directions. An unassigned byte maps to the control character of the
    // same number, 0x98 to U+0098, which keeps the page reversible. One character may sit at
    // different bytes: the euro sign is 0x80 in Cp1250 but 0x88 in Cp1251.
    const struct
    {
        TTextEncoding encoding;
        unsigned char byte;
        char16_t ch;
    } cases[] = {
        {TTextEncoding::Cp1250, 0xA3, u'\u0141'}, // Ł
        {TTextEncoding::Cp1250, 0xB9, u'\u0105'}, // ą
        {TTextEncoding::Cp1250, 0x8C, u'\u015A'}, // Ś
        {TTextEncoding::Cp1250, 0xBF, u'\u017C'}, // ż
        {TTextEncoding::Cp1250, 0xE8, u'\u010D'}, // č
        {TTextEncoding::Cp1250, 0x80, u'\u20AC'}, // €
        {TTextEncoding::Cp1250, 0x81, u'\u0081'}, // unassigned: its C1 control
        {TTextEncoding::Cp1250, 0x98, u'\u0098'}, {TTextEncoding::Cp1251, 0xC6, u'\u0416'}, // Ж
        {TTextEncoding::Cp1251, 0xFF, u'\u044F'},                                           // я
        {TTextEncoding::Cp1251, 0xC0, u'\u0410'},                                           // А
        {TTextEncoding::Cp1251, 0xA8, u'\u0401'},                                           // Ё
        {TTextEncoding::Cp1251, 0xB8, u'\u0451'},                                           // ё
        {TTextEncoding::Cp1251, 0x88, u'\u20AC'},                                           // €
        {TTextEncoding::Cp1251, 0x98, u'\u0098'}, // unassigned
        {TTextEncoding::Cp1252, 0xE9, u'\u00E9'}, // é
        {TTextEncoding::Cp1252, 0x8D, u'\u008D'},
    };
    for (const auto& c : cases) {
        // The view below is given its length, since this single char has no terminator to stop at.
        const char b = static_cast<char>(c.byte);
        EXPECT_EQ(DecodeText(QByteArrayView(&b, 1), c.encoding), QString(QChar(c.ch)))
            << name(c.encoding) << " byte " << int(c.byte);
        EXPECT_EQ(EncodeText(QString(QChar(c.ch)), c.encoding), QByteArray(1, b))
            << name(c.encoding) << " byte " << int(c.byte);
    }
}

TEST(TextEncoding, WhatAPageCannotCarryIsAQuestionMarkAndNamed)
{
    // Each occurrence costs a question mark, but a character is named once: the emoji stands twice
    // in its row, giving a?b? and a single entry. Though a surrogate pair in UTF-16, it yields one
    // mark. Literals are split where a hex digit follows an escape, or \xf3 would swallow the d.
    const struct
    {
        TTextEncoding encoding;
        const char16_t* text;
        const char* bytes;
        const char16_t* uncarried;
    } cases[] = {
        {TTextEncoding::Cp1250, u"Łódź Жук",
         "\xa3\xf3"
         "d\x9f ???",
         u"Жук"},
        {TTextEncoding::Cp1251, u"Жук Łó", "\xc6\xf3\xea ??", u"Łó"},
        {TTextEncoding::Cp1252, u"café Ł", "caf\xe9 ?", u"Ł"},
        {TTextEncoding::Cp1250, u"a\U0001F600b\U0001F600", "a?b?", u"\U0001F600"},
        {TTextEncoding::Utf8, u"Łódź Жук 中文 \U0001F600",
         "\xc5\x81\xc3\xb3"
         "d\xc5\xba "
         "\xd0\x96\xd1\x83\xd0\xba "
         "\xe4\xb8\xad\xe6\x96\x87 "
         "\xf0\x9f\x98\x80",
         u""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(EncodeText(text, c.encoding), QByteArray(c.bytes)) << name(c.encoding);
        EXPECT_EQ(UncarriedCharacters(text, c.encoding), QString::fromUtf16(c.uncarried))
            << name(c.encoding);
    }
    // A surrogate without its other half has no byte anywhere.
    for (const TTextEncoding e : {TTextEncoding::Cp1251, TTextEncoding::Utf8}) {
        const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        EXPECT_EQ(EncodeText(lone, e), QByteArray("a?b")) << name(e);
        EXPECT_EQ(UncarriedCharacters(lone, e), QString(QChar(0xD800))) << name(e);
    }
}

TEST(TextEncoding, Utf8DecodesValidSequencesAndKeepsEveryInvalidByte)
{
    // An invalid byte decodes to U+F700 plus its value, so 0xE9 becomes U+F7E9, and encoding turns
    // that back into the byte. A malformed sequence is escaped byte by byte: 0xC0 0xAF gives
    // U+F7C0 U+F7AF, not a slash.
    const struct
    {
        const char* what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"valid", QByteArray("\xc5\x81\xd0\x96 \xe4\xb8\xad \xf0\x9f\x98\x80"),
         QStringLiteral("ŁЖ 中 \U0001F600")},
        {"a 1252 letter", QByteArray("caf\xe9!"), QStringLiteral("caf\uF7E9!")},
        {"a stray continuation",
         QByteArray("a\x80"
                    "b"),
         QStringLiteral("a\uF780b")},
        {"a cut sequence", QByteArray("\xe4\xb8"), QStringLiteral("\uF7E4\uF7B8")},
        {"a cut sequence before ASCII",
         QByteArray("\xc5"
                    "A"),
         QStringLiteral("\uF7C5A")},
        {"an overlong slash", QByteArray("\xc0\xaf"), QStringLiteral("\uF7C0\uF7AF")},
        {"an overlong of three", QByteArray("\xe0\x80\xaf"), QStringLiteral("\uF7E0\uF780\uF7AF")},
        {"a surrogate", QByteArray("\xed\xa0\x80"), QStringLiteral("\uF7ED\uF7A0\uF780")},
        {"past the last character", QByteArray("\xf4\x90\x80\x80"),
         QStringLiteral("\uF7F4\uF790\uF780\uF780")},
        {"bytes that never start one", QByteArray("\xf5\xff\xfe"),
         QStringLiteral("\uF7F5\uF7FF\uF7FE")},
        // Valid UTF-8 of a character that stands for an invalid byte would come back as that
        // one byte: it is taken byte by byte instead.
        {"an escape character's own sequence", QByteArray("\xef\x9e\xa9"),
         QStringLiteral("\uF7EF\uF79E\uF7A9")},
        {"the private-use character before them", QByteArray("\xef\x9d\xbf"),
         QStringLiteral("\uF77F")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeText(c.bytes, TTextEncoding::Utf8), c.text) << c.what;
        EXPECT_EQ(EncodeText(c.text, TTextEncoding::Utf8), c.bytes) << c.what;
        EXPECT_EQ(UncarriedCharacters(c.text, TTextEncoding::Utf8), QString()) << c.what;
    }

    // Every byte alone, every pair of bytes, and every byte after each lead of a longer
    // sequence: whatever arrives goes back out as it came.
    const QByteArray bytes = allBytes();
    EXPECT_EQ(EncodeText(DecodeText(bytes, TTextEncoding::Utf8), TTextEncoding::Utf8), bytes);
    QByteArray pair(2, '\0');
    // A first byte below 0x80 is a whole character by itself, so the pairs start at 0x80.
    for (int a = 0x80; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            pair[0] = static_cast<char>(a);
            pair[1] = static_cast<char>(b);
            ASSERT_EQ(EncodeText(DecodeText(pair, TTextEncoding::Utf8), TTextEncoding::Utf8), pair)
                << a << ' ' << b;
            // The third byte completes sequences the pair leaves cut, such as 0xE4 0xB8, and is a
            // stray after a finished one such as 0xC5 0x81. It also forms 0xEF 0x9E 0x80, the
            // encoding of the escape U+F780, which must come back as three bytes and not as one.
            const QByteArray three = pair + "\x80";
            ASSERT_EQ(EncodeText(DecodeText(three, TTextEncoding::Utf8), TTextEncoding::Utf8),
                      three)
                << a << ' ' << b;
        }
    }
}

TEST(TextEncoding, ACutNeverSplitsAUtf8Character)
{
    const QByteArray text("a\xc5\x81"
                          "b\xe4\xb8\xad\xf0\x9f\x98\x80\x80");
    // a | Ł(2) | b | 中(3) | 😀(4) | stray
    const qsizetype expected[] = {0, 1, 1, 3, 4, 4, 4, 7, 7, 7, 7, 11, 12};
    // The end is a position too, so 12 bytes need 13 expected values. A cut at 9 falls inside the
    // four-byte character and moves back to its start at 7; a cut at 11, before the stray byte,
    // stays.
    for (qsizetype at = 0; at <= text.size(); ++at) {
        EXPECT_EQ(CharacterBoundary(text, at, TTextEncoding::Utf8), expected[at]) << at;
        EXPECT_EQ(CharacterBoundary(text, at, TTextEncoding::Cp1250), at) << at;
    }
}

TEST(TextEncoding, NamesFoldTheLettersOfTheEncodingAndNoPartOfAUtf8Character)
{
    // Lowering UTF-8 bytes as if they were Cp1252 would turn 0x8A into 0x9A and make Ê equal to Ú.
    // It would also turn the lead byte 0xC3 into 0xE3, which starts a three-byte sequence instead
    // of two.
    const struct
    {
        TTextEncoding encoding;
        QByteArray a;
        QByteArray b;
        bool equal;
    } cases[] = {
        {TTextEncoding::Cp1252, "John\xc9", "jOHN\xe9", true},         // É é
        {TTextEncoding::Cp1251, "\xc6\xd3\xca", "\xe6\xf3\xea", true}, // ЖУК жук
        {TTextEncoding::Cp1250, "\xa3\xd3", "\xa3\xf3", true},         // Ó ó
        {TTextEncoding::Utf8, "John", "jOHN", true},
        {TTextEncoding::Utf8, "\xc3\x8a", "\xc3\x9a", false}, // Ê is not Ú
        {TTextEncoding::Utf8, "\xc3\x89", "\xe3\x89", false}, // a lead byte keeps its kind
        {TTextEncoding::Utf8, "a\xc3\x89", "A\xc3\x89", true},
        {TTextEncoding::Utf8, "ab", "abc", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EqualLowered(c.a, c.b, c.encoding), c.equal)
            << name(c.encoding) << ' ' << c.a.toHex().constData();
        EXPECT_EQ(LowerBytes(c.a, c.encoding) == LowerBytes(c.b, c.encoding), c.equal)
            << name(c.encoding) << ' ' << c.a.toHex().constData();
        EXPECT_EQ(LowerBytes(c.a, c.encoding).size(), c.a.size());
    }
}
