#include "config/Settings.h"
#include "formats/TextEncoding.h"
#include "replies/Whisper.h"
#include "support/StateGuards.h"

#include <gtest/gtest.h>

using namespace vorn;

TEST(ParseWhisper, PositionsOfNameAndText)
{
    struct Case
    {
        QByteArray line;
        WhisperKind kind;
        QByteArray user;
        QByteArray text;
    };
    const Case cases[] = {
        // A three-character name: the blank before the opening quote is character 22.
        {"1004 WHISPER abc 0010 \"hi there\"", WhisperKind::Received, "abc", "hi there"},
        {"1010 WHISPER abc 0010 \"hi there\"", WhisperKind::Sent, "abc", "hi there"},
        {"1004 WHISPER x 0000 \"one\"", WhisperKind::Received, "x", "one"},
        {"1004 WHISPER grubby@northrend 0010 \"gl hf\"", WhisperKind::Received, "grubby@northrend",
         "gl hf"},
        {"1004 WHISPER [vL]Bl4ck-Ice 0010 \"x\"", WhisperKind::Received, "[vL]Bl4ck-Ice", "x"},
        // Quotes inside the text stay; only the line's last character goes.
        {"1004 WHISPER abc 0010 \"she said \"no\" twice\"", WhisperKind::Received, "abc",
         "she said \"no\" twice"},
        {"1004 WHISPER abc 0010 \"\"\"\"", WhisperKind::Received, "abc", "\"\""},
        {"1004 WHISPER abc 0010 \"ends in a blank and quote \"\"", WhisperKind::Received, "abc",
         "ends in a blank and quote \""},
        // An empty text.
        {"1004 WHISPER abc 0010 \"\"", WhisperKind::Received, "abc", ""},
        // The last character is dropped whatever it is; the flags are not looked at.
        {"1004 WHISPER abc flag \"unclosed", WhisperKind::Received, "abc", "unclose"},
        {"1004 WHISPER abc 0010 \"\xe9t\xe9\"", WhisperKind::Received, "abc", "\xe9t\xe9"},
    };
    for (const Case& c : cases) {
        const std::optional<TWhisper> w = ParseWhisper(c.line);
        ASSERT_TRUE(w.has_value()) << c.line.constData();
        EXPECT_EQ(*w, (TWhisper{c.kind, c.user, c.text})) << c.line.constData();
    }
}

TEST(ParseWhisper, LinesThePositionsDoNotFitAreNoWhispers)
{
    const QByteArray lines[] = {
        "",
        "1004 WHISPER",
        "1004 WHISPER ",
        "1004 WHISPER abc 0010 no quote at all",
        "1004 WHISPER abc 0010 \"",     // ends at the opening quote
        "1004 WHISPER \"abc\"",         // the quote comes before any name
        "1004 WHISPER ab \"x\"",        // too short for the blank and four flags
        "1004 WHISPER  0010 \"x\"",     // an empty name
        "1004 WHISPER abc0010\"x\"",    // no blank before the quote
        "1018 INFO \"abc 0010 \"x\"\"", // another event
        "1004 whisper abc 0010 \"x\"",  // the prefix is compared as it is
        "/w abc 0010 \"x\"",
    };
    for (const QByteArray& line : lines)
        EXPECT_FALSE(ParseWhisper(line).has_value()) << line.constData();
}

TEST(ParseWhisper, EveryCutOfAWhisperIsReadInsideTheLine)
{
    // Under the sanitizers this finds any read past a shortened line.
    const QByteArray full = "1010 WHISPER Lady.Luck 0010 \"see \"you\" later\"";
    for (qsizetype n = 0; n <= full.size(); ++n) {
        const QByteArray line = full.left(n); // a copy of its own, so nothing follows it
        const std::optional<TWhisper> w = ParseWhisper(line);
        if (!w)
            continue;
        EXPECT_EQ(w->user, "Lady.Luck") << n;
        EXPECT_LE(w->text.size(), n);
    }
}

TEST(WhisperFailure, TheRepliesThatSayAWhisperWasNotDelivered)
{
    struct Case
    {
        QByteArray line;
        TDialect dialect;
        std::optional<QByteArray> reason;
    };
    const QByteArray quota = "Your message quota has been exceeded!";
    const QByteArray quickly = "You are sending commands to PvPGN Realm too quickly and risk being "
                               "disconnected for flooding. Please slow down.";
    const Case cases[] = {
        {"1019 ERROR \"That user is not logged on.\"", TDialect::Classic,
         "That user is not logged on."},
        {"1019 ERROR \"That user is not logged on.\"", TDialect::Pvpgn,
         "That user is not logged on."},
        {"1019 ERROR \"" + quota + "\"", TDialect::Pvpgn, quota},
        {"1019 ERROR \"" + quickly + "\"", TDialect::Pvpgn, quickly},
        {"1019 ERROR \"Your line length quota has been exceeded!\"", TDialect::Pvpgn,
         "Your line length quota has been exceeded!"},
        {"1018 INFO \"bob is unavailable (busy now)\"", TDialect::Pvpgn,
         "bob is unavailable (busy now)"},
        // Delivered, with a note that the user is away.
        {"1018 INFO \"bob is away (lunch)\"", TDialect::Pvpgn, std::nullopt},
        {"1019 ERROR \"" + quota + "\"", TDialect::Classic, std::nullopt},
        {"1018 INFO \"bob is unavailable (busy now)\"", TDialect::Classic, std::nullopt},
        {"1010 WHISPER bob 0010 \"hi\"", TDialect::Pvpgn, std::nullopt},
        {"1019 ERROR \"That user is not logged on.", TDialect::Pvpgn, std::nullopt},
        {"", TDialect::Pvpgn, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WhisperFailure(c.line, c.dialect), c.reason) << c.line.constData();
}

TEST(SplitWhisper, LinesFitAtWordBoundariesAndKeepEveryWord)
{
    EXPECT_EQ(SplitWhisper("bob", "hello  there ", 160), QList<QByteArray>{"/w bob hello  there "})
        << "a text that fits goes as it is";
    EXPECT_TRUE(SplitWhisper("bob", "", 160).isEmpty());
    EXPECT_EQ(SplitWhisper("bob", "aaa bbb ccc", 14),
              (QList<QByteArray>{"/w bob aaa bbb", "/w bob ccc"}));
    EXPECT_EQ(SplitWhisper("bob", "abcdefghij", 12),
              (QList<QByteArray>{"/w bob abcde", "/w bob fghij"}))
        << "a word longer than the room is cut";

    // A long text of words of every length: each line fits, none starts or ends with the blank
    // it was split at, and the words come back in order.
    QByteArray text;
    for (int i = 0; text.size() < 1000; ++i)
        text += QByteArray(1 + i % 17, char('a' + i % 26)) + ' ';
    text = text.trimmed();
    const QList<QByteArray> lines = SplitWhisper("someone", text, 160);
    ASSERT_GT(lines.size(), 6);
    QList<QByteArray> words;
    for (const QByteArray& line : lines) {
        EXPECT_LE(line.size(), 160);
        ASSERT_TRUE(line.startsWith("/w someone "));
        const QByteArray part = line.mid(11);
        EXPECT_FALSE(part.startsWith(' ') || part.endsWith(' ')) << part.constData();
        words += part.split(' ');
    }
    EXPECT_EQ(words, text.split(' '));
}

// In UTF-8 a word cut in two keeps each character whole: each line is text of its own, and the
// lines together are the text.
TEST(SplitWhisper, AUtf8WordIsCutBetweenItsCharacters)
{
    const vorn::test::TSettingsGuard settings;
    CurrentSettings().Change([](TSettings& s) { s.Encoding = TTextEncoding::Utf8; });
    const QString chinese = QStringLiteral("\u4e2d\u6587\u5b57\u7b26").repeated(40);
    const QByteArray text = EncodeText(chinese, TTextEncoding::Utf8);
    // The room after "/w bobby " is no multiple of a character's three bytes.
    const QList<QByteArray> lines = SplitWhisper("bobby", text, kPvpgnWhisperLine);
    ASSERT_GT(lines.size(), 1);
    QString back;
    for (const QByteArray& line : lines) {
        EXPECT_LE(line.size(), kPvpgnWhisperLine);
        const QString part = DecodeText(line.mid(9), TTextEncoding::Utf8);
        EXPECT_EQ(EncodeText(part, TTextEncoding::Utf8), line.mid(9));
        for (QChar c : part)
            ASSERT_FALSE(c.unicode() >= 0xF780 && c.unicode() <= 0xF7FF) << "a character split";
        back += part;
    }
    EXPECT_EQ(back, chinese);

    // A room smaller than one character still makes progress, a byte at a time.
    const QList<QByteArray> tiny = SplitWhisper("bob", "\xe4\xb8\xad", 8);
    EXPECT_EQ(tiny, (QList<QByteArray>{"/w bob \xe4", "/w bob \xb8", "/w bob \xad"}));
}
