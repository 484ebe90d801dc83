#include "conversations/Links.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vorn;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The links of text as the texts they cover.
QStringList Found(const QString& text)
{
    QStringList out;
    for (const TLink& link : FindLinks(text))
        out << text.mid(link.start, link.length);
    return out;
}

} // namespace

TEST(FindLinks, WhereAnAddressBeginsAndEnds)
{
    struct Case
    {
        QString text;
        QStringList links;
    };
    const Case cases[] = {
        // Schemes: only the two web ones, in any letter case, and not glued to a word.
        {u"see http://example.com now"_qs, {u"http://example.com"_qs}},
        {u"https://example.com/a?b=c&d=e#f"_qs, {u"https://example.com/a?b=c&d=e#f"_qs}},
        {u"HTTPS://Example.COM/X"_qs, {u"HTTPS://Example.COM/X"_qs}},
        {u"www.example.com"_qs, {}},
        {u"javascript:alert(1)"_qs, {}},
        {u"file:///etc/passwd"_qs, {}},
        {u"ftp://example.com"_qs, {}},
        {u"data:text/html,<b>x</b>"_qs, {}},
        {u"xhttp://example.com"_qs, {}},
        {u"http:/example.com http:example.com"_qs, {}},
        {u"http:// http:///path"_qs, {}},
        {u"javascript:http://example.com"_qs, {u"http://example.com"_qs}},
        {u"a http://one.example b https://two.example"_qs,
         {u"http://one.example"_qs, u"https://two.example"_qs}},
        {u"http://a.example/http://b.example"_qs, {u"http://a.example/http://b.example"_qs}},
        // Trailing punctuation closes the sentence, not the address.
        {u"go to http://example.com."_qs, {u"http://example.com"_qs}},
        {u"http://example.com, or"_qs, {u"http://example.com"_qs}},
        {u"http://example.com/path/!?..."_qs, {u"http://example.com/path/"_qs}},
        {u"http://example.com/a.html;"_qs, {u"http://example.com/a.html"_qs}},
        {u"http://example.com:8080/x: that"_qs, {u"http://example.com:8080/x"_qs}},
        {u"http://example.com/\u2026"_qs, {u"http://example.com/"_qs}},
        {u"http://example.com/a.b/c"_qs, {u"http://example.com/a.b/c"_qs}},
        // Brackets: a closing one stays only when the address opened it.
        {u"(see http://example.com)"_qs, {u"http://example.com"_qs}},
        {u"(http://en.example.org/wiki/Foo_(bar))"_qs,
         {u"http://en.example.org/wiki/Foo_(bar)"_qs}},
        {u"http://example.com/Foo_(bar)."_qs, {u"http://example.com/Foo_(bar)"_qs}},
        {u"[http://example.com/x]"_qs, {u"http://example.com/x"_qs}},
        {u"{http://example.com/{a}}"_qs, {u"http://example.com/{a}"_qs}},
        {u"http://example.com/a)b"_qs, {u"http://example.com/a)b"_qs}},
        {u"http://example.com/))."_qs, {u"http://example.com/"_qs}},
        // Quotes and markup end it; the text is never taken for markup.
        {u"\"http://example.com\""_qs, {u"http://example.com"_qs}},
        {u"'http://example.com'"_qs, {u"http://example.com"_qs}},
        {u"<a href=\"http://evil.example/\">http://shown.example</a>"_qs,
         {u"http://evil.example/"_qs, u"http://shown.example"_qs}},
        {u"http://example.com/\"onclick=\"x"_qs, {u"http://example.com/"_qs}},
        {u"`http://example.com`"_qs, {u"http://example.com"_qs}},
        {u"http://exa\tmple.com http://a.example\u2028next"_qs,
         {u"http://exa"_qs, u"http://a.example"_qs}},
        // Non-ASCII hosts and paths; a non-ASCII space or ellipsis ends it.
        {u"http://b\u00fccher.example/\u00e9t\u00e9 x"_qs,
         {u"http://b\u00fccher.example/\u00e9t\u00e9"_qs}},
        {u"\u3053\u3053http://\u4f8b\u3048.jp/\u30d1\u30b9\u3000\u3067\u3059"_qs,
         {u"http://\u4f8b\u3048.jp/\u30d1\u30b9"_qs}},
        {u"http://example.com\u00a0next"_qs, {u"http://example.com"_qs}},
        // No host: not an address.
        {u"http://:80/x"_qs, {}},
        {u"http://."_qs, {}},
        {u""_qs, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Found(c.text), c.links) << c.text.toStdString();
}

TEST(FindLinks, TheTargetIsTheTextItself)
{
    const QString text = u"x https://Example.com/a%20b?q=1#top."_qs;
    const QList<TLink> links = FindLinks(text);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].start, 2);
    EXPECT_EQ(links[0].target.scheme(), QStringLiteral("https"));
    EXPECT_EQ(links[0].target.host(), QStringLiteral("example.com"));
    EXPECT_EQ(links[0].target.toEncoded(), "https://example.com/a%20b?q=1#top");
}

// Hundreds of kilobytes of one address, of brackets, or of scheme starts: found once each,
// without rescanning (the loop would take minutes if it did).
TEST(FindLinks, VeryLongInput)
{
    const QString path(300000, QLatin1Char('a'));
    const QString one = QStringLiteral("http://example.com/") + path;
    EXPECT_EQ(Found(one + QStringLiteral(").")), QStringList{one});

    const QString brackets =
        QStringLiteral("http://example.com/") + QString(200000, QLatin1Char(')'));
    EXPECT_EQ(Found(brackets), QStringList{QStringLiteral("http://example.com/")});

    QString many;
    for (int i = 0; i < 20000; ++i)
        many += QStringLiteral("http:// ");
    EXPECT_TRUE(Found(many).isEmpty());
    QString links;
    for (int i = 0; i < 20000; ++i)
        links += QStringLiteral("http://a.example ");
    EXPECT_EQ(Found(links).size(), 20000);
}
