/*
 * Writes small RTF logs into a temporary folder, searches them all from the history browser's
 * search window and checks both the result rows and what the browser shows when a row is chosen.
 * The search runs while the event loop turns, so tests wait in Finish() before they read the
 * results. Choosing a row changes the browser's caption at once, but the part of the log with the
 * match is read on a worker, so the selection is checked only after another wait. Message
 * recorders prove that nothing is reported in a message box.
 */
#include "conversations/ChatStamp.h"
#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "conversations/HistorySearchResults.h"
#include "conversations/ui/HistorySearchUnit.h"
#include "conversations/ui/HistoryUnit.h"
#include "formats/RtfWriter.h"
#include "support/Recorders.h"
#include "support/SpinUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Builds one header paragraph, then a speaker paragraph and a text paragraph for each line.
// Counted from 0, line i of a conversation is therefore paragraph 2i + 2, which the block numbers
// in the tests rely on.
QByteArray Conversation(const QString& stamp, const QStringList& lines)
{
    TRtfDocument doc = HistoryDocument();
    doc.paragraphs.append({{{ConversationHeader(stamp), HistoryReceived, false, 0}}, 0});
    for (const QString& line : lines) {
        doc.paragraphs.append({{{QStringLiteral("Someone (12:00)"), HistorySpeaker, true, 0}}, 0});
        doc.paragraphs.append({{{line, HistoryReceived, false, 0}}, 160});
    }
    return WriteRtf(doc);
}

class HistoryFindAll : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form.FormCreate(Folder());
    }
    QString Folder() const { return dir.filePath(QStringLiteral("history")); }
    // A second call for the same user appends to that user's log, so bob can have two
    // conversations in one file.
    void Talk(const QByteArray& user, const QString& stamp, const QStringList& lines) const
    {
        AddConversation(HistoryFilePath(Folder(), user), Conversation(stamp, lines));
    }
    // EXPECT is used because ASSERT returns without a value, which a function returning a
    // reference can't do.
    THistorySearchForm& OpenSearch()
    {
        form.FindAllButtonClick();
        EXPECT_NE(form.SearchForm(), nullptr);
        return *form.SearchForm();
    }
    // Gives false if the search is still running when the wait runs out, so callers wrap it in
    // ASSERT_TRUE.
    static bool Finish(THistorySearchForm& search)
    {
        return SpinUntil([&search] { return !search.Searching(); });
    }
    static QStringList Column(const THistorySearchForm& search, int column)
    {
        QStringList out;
        const auto& model = search.Results();
        for (int row = 0; row < model.rowCount(); ++row)
            out.append(model.index(row, column).data().toString());
        return out;
    }
    QString Selected() const { return form.HistoryMemo()->textCursor().selectedText(); }
    // Takes the paragraph where the selection starts, whichever end of it the cursor is on.
    int SelectedBlock() const
    {
        const QTextCursor c = form.HistoryMemo()->textCursor();
        return form.HistoryMemo()->document()->findBlock(c.selectionStart()).blockNumber();
    }

    // Declared before the form, so the form is gone before the folder is removed.
    QTemporaryDir dir;
    THistoryForm form;
};

TEST_F(HistoryFindAll, ResultsFillAndAClickOrEnterOpensTheLogAtTheMatchWithNothingModal)
{
    Talk("bob", QStringLiteral("2004-05-01 09:05"),
         {QStringLiteral("nothing"), QStringLiteral("a <b>Needle</b> here")});
    Talk("bob", QStringLiteral("2004-06-02 10:00"), {QStringLiteral("needle again")});
    Talk("Alice", QStringLiteral("2003-01-01 00:00"), {QStringLiteral("NEEDLE")});
    Talk("carol", QStringLiteral("2004-05-01 09:05"), {QStringLiteral("hay")});
    MessageRecorder messages;
    form.show();
    // The key shortcut below reaches its action only while the form is the active window.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The search window takes its query from this field.
    form.FindEdit()->setText(QStringLiteral("needle"));

    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(form.SearchForm(), nullptr) << "Ctrl+Shift+F opens the search of all logs";
    THistorySearchForm& search = *form.SearchForm();
    EXPECT_TRUE(search.isVisible());
    EXPECT_FALSE(search.isModal());
    EXPECT_EQ(search.QueryEdit()->text(), QStringLiteral("needle"));
    // Nobody clicks Find here: opening the window with a query already filled in starts the
    // search.
    ASSERT_TRUE(Finish(search));

    using M = THistorySearchResultsModel;
    // Rows are ordered by user, then by place in the log. carol has no match and so no row, but
    // her log still counts in the "3 logs" below.
    EXPECT_EQ(Column(search, M::UserColumn),
              (QStringList{QStringLiteral("Alice"), QStringLiteral("bob"), QStringLiteral("bob")}));
    EXPECT_EQ(Column(search, M::ConversationColumn),
              (QStringList{QStringLiteral("2003-01-01 00:00"), QStringLiteral("2004-05-01 09:05"),
                           QStringLiteral("2004-06-02 10:00")}));
    EXPECT_EQ(Column(search, M::LineColumn),
              (QStringList{QStringLiteral("NEEDLE"), QStringLiteral("a <b>Needle</b> here"),
                           QStringLiteral("needle again")}));
    // The match starts after "a <b>", which is five characters; the tags are ordinary text in the
    // log.
    EXPECT_EQ(search.Results().index(1, M::LineColumn).data(M::MatchStartRole).toInt(), 5);
    EXPECT_EQ(search.ProgressLabel()->text(), QStringLiteral("3 matches in 3 logs."));

    // A click on bob's first match: his log, the match marked in its paragraph.
    QTreeView* view = search.ResultsView();
    // Gives the list a known size before the row's rectangle is asked for, so that the click lands
    // on it.
    view->resize(600, 300);
    const QRect second = view->visualRect(search.Results().index(1, M::LineColumn));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("History: bob"));
    // The log's part that holds the match is read on the browser's worker first.
    ASSERT_TRUE(SpinUntil([&] { return !form.Reading() && !Selected().isEmpty(); }));
    EXPECT_EQ(Selected(), QStringLiteral("Needle"));
    // Header 0, speaker 1, "nothing" 2, speaker 3, match 4.
    EXPECT_EQ(SelectedBlock(), 4);
    EXPECT_EQ(form.FileList()->currentIndex().data().toString(), QStringLiteral("bob"));

    // Enter on the last: the second conversation of the same log.
    view->setCurrentIndex(search.Results().index(2, 0));
    QTest::keyClick(view, Qt::Key_Return);
    // The earlier click left a selection in this same log, so a non-empty selection proves nothing
    // and the wait is for the paragraph. The second conversation brings three paragraphs after
    // number 4; the match is at 8, not 7, because one more paragraph lies between the
    // conversations.
    ASSERT_TRUE(SpinUntil([&] { return !form.Reading() && SelectedBlock() == 8; }));
    EXPECT_EQ(Selected(), QStringLiteral("needle"));
    EXPECT_EQ(form.HistoryMemo()->document()->findBlockByNumber(8).text(),
              QStringLiteral("needle again"));

    view->setCurrentIndex(search.Results().index(0, 0));
    // The keypad's Enter is a different key code from Return, and both must open the row.
    QTest::keyClick(view, Qt::Key_Enter);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("History: Alice"));
    ASSERT_TRUE(SpinUntil([&] { return !form.Reading() && !Selected().isEmpty(); }));
    EXPECT_EQ(Selected(), QStringLiteral("NEEDLE"));

    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HistoryFindAll, MatchCaseNoMatchesAndAnEmptyQueryAreSaidOnTheProgressLine)
{
    Talk("bob", QStringLiteral("2004-05-01 09:05"), {QStringLiteral("Needle")});
    MessageRecorder messages;
    THistorySearchForm& search = OpenSearch();
    // The log holds "Needle", so this query finds nothing once case matters.
    search.SetQuery(QStringLiteral("needle"));
    search.MatchCaseBox()->setChecked(true);
    search.FindClick();
    ASSERT_TRUE(Finish(search));
    EXPECT_EQ(search.Results().rowCount(), 0);
    EXPECT_EQ(search.ProgressLabel()->text(), QStringLiteral("No matches in 1 logs."));

    search.SetQuery(QString());
    search.FindClick();
    // Checked without waiting: an empty query must not start a search at all.
    EXPECT_FALSE(search.Searching());
    EXPECT_EQ(search.ProgressLabel()->text(), QStringLiteral("Type what to find."));
    EXPECT_TRUE(messages.messages.isEmpty());
}

// A log whose reading fails (here a link to a file that reads with an error, as a damaged disk
// would) is one row of the results; the others are searched, and choosing that row does nothing.
TEST_F(HistoryFindAll, ALogThatCannotBeReadIsListedAndTheOthersSearched)
{
    Talk("bob", QStringLiteral("2004-05-01 09:05"), {QStringLiteral("needle")});
    // On Linux this file opens, but reading it from the start fails because nothing is mapped at
    // address 0. The link's name lists it as user dave, between bob and erin.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), Folder() + QStringLiteral("/dave")));
    Talk("erin", QStringLiteral("2004-05-01 09:05"), {QStringLiteral("needle")});
    MessageRecorder messages;
    THistorySearchForm& search = OpenSearch();
    search.SetQuery(QStringLiteral("needle"));
    search.FindClick();
    ASSERT_TRUE(Finish(search));
    using M = THistorySearchResultsModel;
    EXPECT_EQ(Column(search, M::UserColumn),
              (QStringList{QStringLiteral("bob"), QStringLiteral("dave"), QStringLiteral("erin")}));
    const QString unread = Column(search, M::LineColumn)[1];
    EXPECT_TRUE(unread.startsWith(QStringLiteral("Cannot read the log."))) << unread.toStdString();
    // The unread log counts among the logs but its row is not a match, so three rows give two
    // matches.
    EXPECT_EQ(search.ProgressLabel()->text(), QStringLiteral("2 matches in 3 logs."));

    // Taken just before the key press, so any change of caption would come from choosing the
    // unread row.
    const QString title = form.windowTitle();
    search.ResultsView()->setCurrentIndex(search.Results().index(1, 0));
    QTest::keyClick(search.ResultsView(), Qt::Key_Return);
    EXPECT_EQ(form.windowTitle(), title);
    EXPECT_TRUE(messages.messages.isEmpty());
}

// Each search is told apart from the one before: a new search or closing the window ends the
// old one at once, and nothing it still finds reaches the list.
TEST_F(HistoryFindAll, ANewSearchOrClosingTheWindowStopsTheOldOne)
{
    // 40 logs of 400 lines, each line holding "alpha", give the first search enough work to be
    // still running when the next one replaces it.
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines.append(QStringLiteral("alpha beta %1").arg(i));
    for (int user = 0; user < 40; ++user)
        Talk(QByteArray("user") + QByteArray::number(user), QStringLiteral("2004-05-01 09:05"),
             lines);
    THistorySearchForm& search = OpenSearch();
    search.SetQuery(QStringLiteral("alpha"));
    search.FindClick();
    // No wait in between: this search has to take over from the one just started.
    search.SetQuery(QStringLiteral("beta 7"));
    search.FindClick();
    ASSERT_TRUE(Finish(search));
    // "beta 7", "beta 70".."beta 79", "beta 700".. none: 11 lines in each of the 40 logs.
    EXPECT_EQ(search.Results().rowCount(), 40 * 11);
    for (const QString& line : Column(search, THistorySearchResultsModel::LineColumn))
        ASSERT_TRUE(line.contains(QStringLiteral("beta 7"))) << line.toStdString();

    search.SetQuery(QStringLiteral("alpha"));
    search.FindClick();
    EXPECT_TRUE(search.Searching());
    search.close();
    EXPECT_FALSE(search.Searching());
    // Counted after closing, then again after the event loop has run, so a late delivery from the
    // stopped search would show as extra rows.
    const int listed = search.Results().rowCount();
    EXPECT_TRUE(search.ProgressLabel()->text().startsWith(QStringLiteral("Cancelled after")))
        << search.ProgressLabel()->text().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(search.Results().rowCount(), listed);
}

} // namespace

// A long log read a part at a time: the match is opened in the part that holds it, marked there,
// without the log being read from its start.
TEST_F(HistoryFindAll, AMatchDeepInALongLogIsOpenedAndMarkedInItsPart)
{
    // 400 conversations of over 1500 bytes each. The match is in number 310, at least 465,000
    // bytes into the file, well past the 256 KB checked at the end.
    const QString filler(1500, QLatin1Char('x'));
    for (int i = 0; i < 400; ++i) {
        // One conversation per hour: number 310 becomes 2004-01-13 22:00, and the last, 399, still
        // falls in January.
        const QString stamp = QStringLiteral("2004-01-%1 %2:00")
                                  .arg(1 + i / 24, 2, 10, QLatin1Char('0'))
                                  .arg(i % 24, 2, 10, QLatin1Char('0'));
        Talk("amy", stamp,
             {filler, i == 310 ? QStringLiteral("the needle is here") : QStringLiteral("hay")});
    }
    // The blocks are small against the log, while the limit on what the view may hold is far above
    // its size, so no part already shown is dropped.
    form.SetBlockLimits({4096, 16384, 65536}, 1 << 30);
    THistorySearchForm& search = OpenSearch();
    search.SetQuery(QStringLiteral("needle"));
    search.FindClick();
    ASSERT_TRUE(Finish(search));
    ASSERT_EQ(search.Results().rowCount(), 1);
    search.ResultsView()->setCurrentIndex(search.Results().index(0, 0));
    QTest::keyClick(search.ResultsView(), Qt::Key_Return);
    ASSERT_TRUE(SpinUntil([&] { return !form.Reading() && !Selected().isEmpty(); }));
    EXPECT_EQ(Selected(), QStringLiteral("needle"));
    EXPECT_EQ(form.HistoryMemo()->document()->findBlockByNumber(SelectedBlock()).text(),
              QStringLiteral("the needle is here"));
    EXPECT_GT(form.ShownStart(), qint64{256} * 1024) << "read from where the match is";
}
