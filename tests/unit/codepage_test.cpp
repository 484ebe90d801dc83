#include "formats/CodePage.h"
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

} // namespace

TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
    const QByteArray bytes = allBytes();
    const QString text = ToDisplay(bytes);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(FromDisplay(text), bytes);

    std::set<char16_t> distinct;
    for (QChar c : text)
        distinct.insert(c.unicode());
    EXPECT_EQ(distinct.size(), 256u);
    // And the other way round: each of the 256 characters comes back as itself.
    for (QChar c : text)
        EXPECT_EQ(ToDisplay(FromDisplay(QStringView(&c, 1))), QString(c)) << int(c.unicode());
}

TEST(CodePage, MapsTheWindows1252Characters)
{
    const struct
    {
        unsigned char byte;
        char16_t ch;
    } cases[] = {
        {0x00, 0x0000}, {'A', u'A'},    {0x7F, 0x007F}, {0x80, 0x20AC},
        {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F},
        {0x90, 0x0090}, {0x92, 0x2019}, {0x99, 0x2122}, {0x9D, 0x009D},
        {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) {
        const char b = static_cast<char>(c.byte);
        EXPECT_EQ(ToDisplay(QByteArrayView(&b, 1)), QString(QChar(c.ch))) << int(c.byte);
    }
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    // U+0080 is a C1 control that 1252 does not keep (0x80 is the euro sign).
    const QString text = QStringLiteral("a\u0080b\u0100c\u4E2D") +
                         QString::fromUcs4(U"\U0001F600") + QStringLiteral("d");
    EXPECT_EQ(FromDisplay(text), QByteArrayLiteral("a?b?c??d"));
    EXPECT_EQ(FromDisplay(QString(QChar(0xD800))), QByteArrayLiteral("?"));
}

TEST(CodePage, LowerBytesFollowsTheCharactersCase)
{
    const QByteArray bytes = allBytes();
    const QByteArray lower = LowerBytes(bytes);
    ASSERT_EQ(lower.size(), 256);
    for (int i = 0; i < 256; ++i) {
        const QString ch = ToDisplay(bytes.sliced(i, 1));
        EXPECT_EQ(lower.sliced(i, 1), FromDisplay(ch.toLower())) << "byte " << i;
    }
    EXPECT_EQ(LowerBytes(QByteArrayLiteral("\x8A\x8C\x8E\x9F\xC0\xD7\xDE\xDF")),
              QByteArrayLiteral("\x9A\x9C\x9E\xFF\xE0\xD7\xFE\xDF"));
    EXPECT_EQ(LowerBytes(QByteArrayLiteral("Ab\0Cd")), QByteArrayLiteral("ab\0cd"));
}

TEST(CodePage, EqualLoweredAgreesWithComparingLowerBytes)
{
    const QByteArray bytes = allBytes();
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const QByteArray x = "n" + bytes.sliced(a, 1);
            const QByteArray y = "N" + bytes.sliced(b, 1);
            ASSERT_EQ(EqualLowered(x, y), LowerBytes(x) == LowerBytes(y)) << a << " " << b;
        }
    }
    EXPECT_FALSE(EqualLowered("john", "john@northrend")) << "a prefix is not the name";
    EXPECT_TRUE(EqualLowered("", ""));
}

TEST(UncarriedCharacters, EachOnceInOrderAndAPairWhole)
{
    constexpr TTextEncoding k1252 = TTextEncoding::Cp1252;
    EXPECT_EQ(UncarriedCharacters(u"caf\u00e9 \u20ac plain", k1252), QString());
    EXPECT_EQ(UncarriedCharacters(u"\u0141\u00f3d\u017a \u0141 \u263a", k1252),
              QStringLiteral("\u0141\u017a\u263a"));
    EXPECT_EQ(UncarriedCharacters(u"a\U0001F600b\U0001F600", k1252), QStringLiteral("\U0001F600"));
    // A lone surrogate half cannot be carried either.
    EXPECT_EQ(UncarriedCharacters(QString(QChar(0xd800)), k1252), QString(QChar(0xd800)));
    // Every character of the page is carried, the five kept C1 controls included.
    for (int b = 0; b < 256; ++b) {
        const QString one = ToDisplay(QByteArray(1, char(b)));
        EXPECT_EQ(UncarriedCharacters(one, k1252), QString()) << b;
    }
}
