/*
 * Feeds sent commands and gateway reply lines to TStatsWindows and checks which windows open, what
 * they are called and what text they hold. A command goes in through CommandLeft first, because
 * ShowStats opens a window only for a user one of those commands asked about; the reply lines then
 * follow under one shared context. The windows are found by a name derived from the user's, and
 * Paragraphs turns their formatted text into marked strings that can be compared as a list. The
 * last test sends the same two steps through a whole TProgram instead of a bare TStatsWindows.
 */
#include "app/Names.h"
#include "app/ui/MainUnit.h"
#include "app/ui/StatsWindows.h"
#include "config/Settings.h"
#include "gateway/Gateway.h"
#include "replies/ui/StatsUnit.h"
#include "support/Recorders.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QWindow>
#include <gtest/gtest.h>
#include <string>

using namespace vorn;

namespace {

// A paragraph of the statistics text: "# " for bold, "> " for indented, "" for neither.
QStringList Paragraphs(const TStatsForm& form)
{
    QStringList out;
    const QTextDocument* doc = form.StatsMemo()->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        bool bold = false;
        // One bold fragment marks the whole paragraph. An empty paragraph has no fragments, so it
        // stays unmarked and comes out as "", which is how the blank line between two blocks
        // appears in the expected lists.
        for (auto it = b.begin(); !it.atEnd(); ++it)
            bold = bold || it.fragment().charFormat().fontWeight() >= QFont::Bold;
        QString mark;
        if (bold)
            mark += QStringLiteral("# ");
        if (b.blockFormat().leftMargin() > 0) {
            // Margins are in pixels: 8 points at 96 dots per inch are 8 * 96 / 72, about 10.67.
            // The check sits in the helper, so a wrong indent fails whichever test reads the text.
            EXPECT_NEAR(b.blockFormat().leftMargin(), 8 * 96.0 / 72.0, 0.01) << "8 points";
            mark += QStringLiteral("> ");
        }
        out.append(mark + b.text());
    }
    return out;
}

// Joins the paragraphs with bars so that a failed comparison prints the text on one line.
std::string Dump(const QStringList& paragraphs)
{
    return paragraphs.join(QLatin1Char('|')).toStdString();
}

class StatsWindows : public ::testing::Test
{
protected:
    // The reply lines of one query of ours, read under the context its echo sets.
    void Query(const QByteArray& argument, const QList<QByteArray>& lines)
    {
        // Has to come before the replies: it records the user as asked about, and without that
        // ShowStats opens no window.
        windows.CommandLeft("/stats " + argument);
        Replies(argument, lines);
    }
    // Reply lines under that context, whoever sent the query.
    void Replies(const QByteArray& argument, const QList<QByteArray>& lines)
    {
        // All lines share this one context, which ShowStats may change: the first reply uses up
        // the product code in the argument, so "john star" becomes "john" and the later lines add
        // no second heading.
        TReplyContext context{"/stats", argument};
        for (const QByteArray& line : lines)
            windows.ShowStats(line, context);
    }
    // Three lines in, two shown: the "'s record:" line does not reach the text, where the heading
    // made from the product code stands instead.
    static QList<QByteArray> Record(const QByteArray& user)
    {
        return {"1018 INFO \"" + user + "'s record:\"", "1018 INFO \"Normal games: 1-2-0\"",
                "1018 INFO \"Ladder games: 3-4-0\""};
    }

    TStatsWindows windows;
};

} // namespace

TEST_F(StatsWindows, FirstReplyOpensTheUsersWindowUnderOneHeading)
{
    // Four lines make three paragraphs. The record line and the product's own name are dropped,
    // and the code war3 supplies the heading.
    Query("John@Azeroth war3",
          {"1018 INFO \"John@Azeroth's record:\"", "1018 INFO \"Warcraft III: Reign of Chaos\"",
           "1018 INFO \"Solo games: 5 wins, 2 losses, level 3\"",
           "1018 INFO \"Team games: 1 wins, 0 losses, level 1\""});
    ASSERT_EQ(windows.Count(), 1);
    // The window's name is the user's in lower case with other characters turned into underscores,
    // between "_" and "StatsForm": John@Azeroth gives _john_azerothStatsForm.
    TStatsForm* form = windows.Find("_john_azerothStatsForm");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Statistics: John@Azeroth");
    EXPECT_EQ(form->size(), QSize(361, 176));
    EXPECT_TRUE(form->StatsMemo()->isReadOnly());
    const QStringList expected = {
        "# Warcraft III ROC statistics:", "> Solo games: 5 wins, 2 losses, level 3",
        "> Team games: 1 wins, 0 losses, level 1"};
    EXPECT_EQ(Paragraphs(*form), expected) << Dump(Paragraphs(*form));
}

TEST_F(StatsWindows, AllFillsOneWindowWithThreeBlocksInLeavingOrder)
{
    // Same user, three codes: each query adds a heading and two lines, with an empty paragraph
    // between blocks, so 3 * 3 + 2 = 11 paragraphs.
    for (const char* product : {"sexp", "star", "w2bn"})
        Query(QByteArray("john ") + product, Record("john"));
    ASSERT_EQ(windows.Count(), 1);
    const QStringList expected = {
        "# Starcraft - Brood War statistics:",
        "> Normal games: 1-2-0",
        "> Ladder games: 3-4-0",
        "",
        "# Starcraft statistics:",
        "> Normal games: 1-2-0",
        "> Ladder games: 3-4-0",
        "",
        "# Warcraft II Battle.net Edition statistics:",
        "> Normal games: 1-2-0",
        "> Ladder games: 3-4-0",
    };
    EXPECT_EQ(Paragraphs(*windows.Find("_johnStatsForm")), expected)
        << Dump(Paragraphs(*windows.Find("_johnStatsForm")));
}

TEST_F(StatsWindows, HeadingsErrorsAndQueriesWithoutACode)
{
    Query("ann star", {"1018 INFO \"ann's record:\""}); // a block of its heading alone
    // Codes are matched with their case: war3 has a product title, while WAR3 is not known and is
    // put in the heading as typed. The error's text is shown like any other reply line.
    Query("ann WAR3", {"1019 ERROR \"Unknown product.\""});
    // No code, so neither a heading nor a separating paragraph: the line joins the end of the
    // block before it.
    Query("ann", {"1018 INFO \"typed in the console\""});
    const QStringList expected = {"# Starcraft statistics:", "",
                                  "# WAR3 statistics:", "> Unknown product.",
                                  "> typed in the console"};
    EXPECT_EQ(Paragraphs(*windows.Find("_annStatsForm")), expected)
        << Dump(Paragraphs(*windows.Find("_annStatsForm")));

    // Without a code from the start: no heading, and no empty paragraph before the first line.
    Query("bob", {"1018 INFO \"one\"", "1018 INFO \"two\""});
    EXPECT_EQ(Paragraphs(*windows.Find("_bobStatsForm")), (QStringList{"> one", "> two"}));
}

TEST_F(StatsWindows, NamesEqualAfterNormalisingShareOneWindow)
{
    Query("a.b star", {"1018 INFO \"first\""});
    Query("A-B sexp", {"1018 INFO \"second\""});
    // Each bracket becomes its own underscore, so a[b] gives a_b_ and not the a_b shared by a.b
    // and A-B. That makes two windows.
    Query("a[b] w2bn", {"1018 INFO \"other\""});
    EXPECT_EQ(windows.Count(), 2);
    TStatsForm* shared = windows.Find("_a_bStatsForm");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->windowTitle(), "Statistics: a.b") << "captioned by the first name";
    // Heading and line, an empty paragraph, then heading and line again.
    EXPECT_EQ(Paragraphs(*shared).size(), 5);
    EXPECT_NE(windows.Find("_a_b_StatsForm"), nullptr);
}

TEST_F(StatsWindows, EveryWayOfClosingDestroysAndTheNextQueryStartsEmpty)
{
    const auto closeBy = [](TStatsForm* f, int how) {
        if (how == 0)
            f->OKButton()->click();
        else if (how == 1)
            QTest::keyClick(f->OKButton(), Qt::Key_Escape);
        else
            f->close(); // the close box
    };
    for (int how = 0; how < 3; ++how) {
        Query("zed star", Record("zed"));
        // Closing only schedules the deletion, so a QPointer is used: it turns null once the form
        // is really destroyed.
        QPointer<TStatsForm> first = windows.Find("_zedStatsForm");
        ASSERT_FALSE(first.isNull());
        closeBy(first, how);
        EXPECT_EQ(windows.Find("_zedStatsForm"), nullptr) << "forgotten at the close, " << how;

        // A reply before the deferred deletion opens the new window.
        Query("zed sexp", Record("zed"));
        TStatsForm* second = windows.Find("_zedStatsForm");
        ASSERT_NE(second, nullptr);
        // The closed form still exists here, so its address cannot have been reused and the
        // comparison is meaningful.
        EXPECT_NE(second, first.data());
        EXPECT_EQ(Paragraphs(*second).constFirst(), "# Starcraft - Brood War statistics:");
        // Deferred deletions normally wait for an event loop, and none runs in this test, so they
        // are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull()) << "destroyed, " << how;
        // Leaves no window for the next round, whose first query would otherwise add to this one.
        second->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Escape elsewhere in the window does not close it.
    Query("zed star", Record("zed"));
    TStatsForm* form = windows.Find("_zedStatsForm");
    QTest::keyClick(form->StatsMemo(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(StatsWindows, GatewayTextIsShownAsPlainText)
{
    // Holds markup, an entity and "[*]", which Qt treats in window titles as the place of the
    // modified mark and removes when it is not escaped.
    const QByteArray user = "<b>x</b>[*]&amp;";
    Query(user + " star", {"1018 INFO \"<i>not italic</i> &lt; <br>\"", "1018 INFO \"\xe9t\xe9\""});
    TStatsForm* form = windows.Find(StatsWindowName(user));
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->windowHandle(), nullptr);
    // Reads the native window's title, because windowTitle() returns the string as it was set,
    // before Qt handles "[*]".
    EXPECT_EQ(form->windowHandle()->title(), "Statistics: <b>x</b>[*]&amp;")
        << "what the frame shows";
    const QStringList expected = {"# Starcraft statistics:", "> <i>not italic</i> &lt; <br>",
                                  QStringLiteral("> \u00e9t\u00e9")};
    EXPECT_EQ(Paragraphs(*form), expected) << Dump(Paragraphs(*form));
}

// The name and the reply read in the encoding in force; the window is found by the name's bytes.
TEST_F(StatsWindows, NamesAndRepliesAreShownInTheTextEncoding)
{
    const vorn::test::TSettingsGuard settings;
    // The user and reply are raw bytes as the gateway sends them, the title and shown text what
    // they decode to. In Cp1251 the single byte C6 is U+0416, while in UTF-8 the pair C5 81 is the
    // one letter U+0141.
    const struct
    {
        TTextEncoding encoding;
        QByteArray user;
        QByteArray reply;
        QString title;
        QString shown;
    } cases[] = {
        {TTextEncoding::Cp1251, "\xc6\xf3\xea", "\xcf\xf0\xe8\xe2\xe5\xf2 1-2-0",
         QStringLiteral("\u0416\u0443\u043a"),
         QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442 1-2-0")},
        {TTextEncoding::Utf8, "\xc5\x81ukasz", "Gry: 3-4-0 \xc5\xbc\xc3\xb3\xc5\x82w",
         QStringLiteral("\u0141ukasz"), QStringLiteral("Gry: 3-4-0 \u017c\u00f3\u0142w")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // The encoding must be in force before the query, since the caption and text are decoded
        // from bytes as the replies are shown.
        CurrentSettings().Change([&](TSettings& s) { s.Encoding = c.encoding; });
        Query(c.user, {"1018 INFO \"" + c.user + "'s record:\"", "1018 INFO \"" + c.reply + "\""});
        TStatsForm* form = windows.Find(StatsWindowName(c.user));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Statistics: ") + c.title);
        EXPECT_TRUE(Paragraphs(*form).contains(QStringLiteral("> ") + c.shown))
            << Dump(Paragraphs(*form));
    }
}

TEST_F(StatsWindows, LeavingTheTextPutsTheCaretAtTheEnd)
{
    Query("kim star", Record("kim"));
    TStatsForm* form = windows.Find("_kimStatsForm");
    QTextEdit* memo = form->StatsMemo();
    QTextCursor c = memo->textCursor();
    // Selects the three characters between positions 2 and 5. textCursor() returns a copy, so the
    // selection takes effect only when it is set back on the memo.
    c.setPosition(2);
    c.setPosition(5, QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
    // Sent straight to the memo, so the test does not depend on the window system giving or taking
    // the focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(memo, &out);
    EXPECT_FALSE(memo->textCursor().hasSelection());
    EXPECT_TRUE(memo->textCursor().atEnd());
}

TEST_F(StatsWindows, RepliesOpenAWindowOnlyForAUserOurQueriesWereAbout)
{
    // The gateway's own echo of a query no one here sent, and replies under it.
    Replies("mallory star", Record("mallory"));
    // Neither command counts as a statistics query: one is another command, the other lacks the
    // space after /stats.
    windows.CommandLeft("/whois mallory");
    windows.CommandLeft("/statsmallory");
    Replies("mallory", Record("mallory"));
    EXPECT_EQ(windows.Count(), 0);

    // Asked about under another spelling of the same name: the replies are welcome.
    windows.CommandLeft("/stats Mal.lory star");
    // Both spellings normalise to mal_lory, and users are remembered in that form.
    Replies("mal-lory star", Record("mal-lory"));
    EXPECT_NE(windows.Find("_mal_loryStatsForm"), nullptr);

    // Only the last users asked about are remembered, each once however often asked.
    windows.CommandLeft("/stats first star");
    windows.CommandLeft("/stats first sexp");
    // With first, these names fill the list exactly: 1 + (kAskedBound - 1). Had the repeated query
    // for first taken a second place, first would already have been pushed out.
    for (int i = 0; i < TStatsWindows::kAskedBound - 1; ++i)
        windows.CommandLeft("/stats u" + QByteArray::number(i));
    Replies("first star", Record("first"));
    EXPECT_NE(windows.Find("_firstStatsForm"), nullptr) << "still among the last";
    // Two new names are needed to be sure of reaching u0, the name asked about right after first.
    windows.CommandLeft("/stats one.more");
    windows.CommandLeft("/stats and.another");
    Replies("u0 star", Record("u0"));
    EXPECT_EQ(windows.Find("_u0StatsForm"), nullptr) << "the oldest was let go";
    // The windows of mal_lory and first: forgetting a user does not close a window already open.
    EXPECT_EQ(windows.Count(), 2);
}

// The receive loop's call reaches the windows through the main window.
TEST(MainFormStats, ShowStatsOpensTheWindow)
{
    QTemporaryDir dir;
    CurrentSettings().Assign(TSettings{});
    test::MessageRecorder messages;
    TProgram program(test::TestProgramOptions(dir.path(), nullptr, kGatewayPort));
    ASSERT_TRUE(program.Create());
    TMainForm& form = program.MainForm();
    TReplyContext context{"/stats", "john w2bn"};
    // Stands in for a command sent over a connection. It must precede the reply, as it is what
    // makes john a user asked about.
    emit program.Gateway().commandLeft("/stats john w2bn");
    program.Events().ShowStats("1018 INFO \"Normal games: 0-0-0\"", context, TDialect::Classic);
    // The heading has used up the code, leaving the bare name for any further lines under this
    // context.
    EXPECT_EQ(context.argument, "john");
    TStatsForm* stats = program.StatsWindows().Find("_johnStatsForm");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(Paragraphs(*stats), (QStringList{"# Warcraft II Battle.net Edition statistics:",
                                               "> Normal games: 0-0-0"}));
    form.Exit();
}
