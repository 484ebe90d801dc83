/*
 * Drives a real console window over a real command queue with simulated keys and clicks, then
 * reads the results back from the queue, the log model and the clipboard. Text typed into the
 * field goes through the text encoding in force and lands at the head of the queue, while received
 * lines go into the log. The log view lays out bursts of lines a little later, so checks of
 * scrolling or geometry first wait for the pending layout. The fixture builds a new queue and
 * window for each test.
 */
#include "config/Settings.h"
#include "formats/CodePage.h"
#include "gateway/CommandQueue.h"
#include "gateway/ui/ConsoleLogView.h"
#include "gateway/ui/ConsoleUnit.h"
#include "support/StateGuards.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

class ConsoleForm : public ::testing::Test
{
protected:
    ConsoleForm()
    {
        // A fixed clock gives each logged line the stamp "[09:05:07] ", so tests can compare whole
        // rows.
        form.Log().SetClock([] { return QTime(9, 5, 7); });
    }

    // A failed ASSERT here leaves only this helper, not the test that called it.
    void ShowForm()
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // Lines that come in a burst are laid out together a moment later.
    void Settle()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form.LogMemo()->LayoutPending(); }));
    }
    QModelIndex Row(int row) const { return form.Log().index(row); }
    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            form.LogReceivedLine("1018 INFO \"line " + QByteArray::number(i) + "\"");
    }
    // The text is added to what the field already holds. The key decides what happens to it:
    // Return sends, Escape hides the window.
    void Type(const QString& text, int key)
    {
        QTest::keyClicks(form.CmdEdit(), text);
        QTest::keyClick(form.CmdEdit(), Qt::Key(key));
    }

    // Declared before the form, which is given its address, so the queue is built first and
    // destroyed last.
    TCommandQueue queue;
    TConsoleForm form{&queue};
};

} // namespace

TEST_F(ConsoleForm, StartsHiddenWithOnlyTheCloseBoxAndTheQueueColumn)
{
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Console");
    EXPECT_EQ(form.minimumSize(), QSize(300, 300));
    EXPECT_FALSE(form.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    for (const char* name : {"LogMemo", "CmdQueue", "CommandLabel", "CmdEdit"})
        EXPECT_NE(form.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("CommandLabel"))->text(), "Command:");
    EXPECT_EQ(form.CmdQueue()->height(), 116);
    EXPECT_TRUE(form.CmdQueue()->isHeaderHidden());

    // Logged while hidden, as the receive loop does from the start.
    form.LogReceivedLine("2010 NAME me");
    EXPECT_EQ(form.Log().Count(), 1);
}

TEST_F(ConsoleForm, EnterPutsTheTypedTextAtTheHeadAboveAWaitingPollPass)
{
    queue.AppendCommand("/whois ann", CommandKind::Program);
    queue.AppendCommand(kControlMarker, CommandKind::Control);
    // Attached after the two appends above, so the one signal expected below belongs to the typed
    // line.
    QSignalSpy added(&queue, &TCommandQueue::commandAdded);

    Type(QStringLiteral("/whois bob"), Qt::Key_Return);
    ASSERT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.At(0).text, "/whois bob");
    EXPECT_EQ(queue.At(0).kind, CommandKind::Typed);
    EXPECT_EQ(queue.At(1).text, "/whois ann");
    EXPECT_EQ(queue.At(2).kind, CommandKind::Control);
    EXPECT_TRUE(form.CmdEdit()->text().isEmpty());
    EXPECT_EQ(added.size(), 1); // the send worker's wake-up
    EXPECT_EQ(form.CmdQueue()->model()->index(0, 0).data().toString(), "/whois bob");

    // The keypad's Enter too; the text unexamined, spaces and all, in the program's bytes.
    form.CmdEdit()->setText(QStringLiteral("  caf\u00e9 \u20ac "));
    QTest::keyClick(form.CmdEdit(), Qt::Key_Enter);
    ASSERT_EQ(queue.Count(), 4);
    // Both characters fit in one byte here: é becomes E9 and € becomes 80. The leading and
    // trailing spaces must survive.
    EXPECT_EQ(queue.At(0).text, "  caf\xe9 \x80 ");
    EXPECT_EQ(queue.At(0).kind, CommandKind::Typed);
}

// A character the code page cannot carry is never sent as '?': nothing leaves, the log says
// which characters, and the line stays to be changed.
TEST_F(ConsoleForm, ALineTheCodePageCannotCarryIsNotSent)
{
    // ó is in the code page, so the refusal names only the other four characters. The last one is
    // a surrogate pair in UTF-16 but must be reported as the single code point U+1F600.
    const QString typed = QStringLiteral("/w bob \u0141\u00f3d\u017a \u263a \U0001F600");
    form.CmdEdit()->setText(typed);
    QTest::keyClick(form.CmdEdit(), Qt::Key_Return);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(form.CmdEdit()->text(), typed);
    ASSERT_GT(form.Log().Count(), 0);
    EXPECT_EQ(form.Log().Line(form.Log().Count() - 1),
              "VORN: not sent, the code page cannot carry U+0141 U+017A U+263A U+1F600");
}

// The encoding in force decides what a typed line becomes on the wire and what it refuses, and
// how the log shows the lines that came in.
TEST_F(ConsoleForm, TypedLinesAndTheLogFollowTheTextEncoding)
{
    const vorn::test::TSettingsGuard settings;
    // A row with empty queued bytes expects a refusal. The first row's bytes are split into two
    // literals because a hex escape takes every hex digit that follows, so \xf3 and d written
    // together would read as \xf3d.
    const struct
    {
        TTextEncoding encoding;
        QString typed;
        QByteArray queued; // empty: refused
        QByteArray refusal;
    } cases[] = {
        {TTextEncoding::Cp1250, QStringLiteral("/w bob \u0141\u00f3d\u017a"),
         "/w bob \xa3\xf3"
         "d\x9f",
         ""},
        {TTextEncoding::Cp1251, QStringLiteral("/w bob \u0416\u044f"), "/w bob \xc6\xff", ""},
        {TTextEncoding::Cp1251, QStringLiteral("/w bob \u0141"), "",
         "VORN: not sent, the code page cannot carry U+0141"},
        {TTextEncoding::Utf8, QStringLiteral("/w bob \u0141 \U0001F600"),
         "/w bob \xc5\x81 \xf0\x9f\x98\x80", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        CurrentSettings().Change([&](TSettings& s) { s.Encoding = c.encoding; });
        // Emptied so that the count for this row is exactly 0 or 1. Setting the field's text also
        // replaces what a refused row left there.
        queue.Clear();
        form.CmdEdit()->setText(c.typed);
        QTest::keyClick(form.CmdEdit(), Qt::Key_Return);
        if (c.queued.isEmpty()) {
            EXPECT_EQ(queue.Count(), 0);
            EXPECT_EQ(form.CmdEdit()->text(), c.typed);
            EXPECT_EQ(form.Log().Line(form.Log().Count() - 1), c.refusal);
        } else {
            ASSERT_EQ(queue.Count(), 1);
            EXPECT_EQ(queue.At(0).text, c.queued);
            EXPECT_TRUE(form.CmdEdit()->text().isEmpty());
            // The gateway's echo of it reads as it was typed.
            form.LogReceivedLine(c.queued);
            // The row starts with the time stamp, so only its end is compared. In the Cp1251 row,
            // bytes C6 FF must come back as Жя.
            EXPECT_TRUE(Row(form.Log().Count() - 1).data().toString().endsWith(c.typed));
        }
    }
}

TEST_F(ConsoleForm, EnterInAnEmptyFieldDoesNothing)
{
    QSignalSpy added(&queue, &TCommandQueue::commandAdded);
    QTest::keyClick(form.CmdEdit(), Qt::Key_Return);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(added.size(), 0);
}

TEST_F(ConsoleForm, EscapeHidesTheWindowAndKeepsTheText)
{
    ShowForm();
    Type(QStringLiteral("/stats bob"), Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(queue.Count(), 0);
    ShowForm();
    EXPECT_EQ(form.CmdEdit()->text(), "/stats bob");
}

TEST_F(ConsoleForm, QueueColumnStays25PixelsNarrowerThanTheList)
{
    ShowForm();
    // 300 is the form's minimum width, and 301 comes last so that the check after the loop still
    // applies to a narrow window.
    for (int width : {497, 300, 640, 301}) {
        form.resize(width, 387);
        Settle();
        EXPECT_EQ(form.CmdQueue()->columnWidth(0), form.CmdQueue()->width() - 25) << width;
    }
    EXPECT_LT(form.CmdQueue()->width(), 300);
}

TEST_F(ConsoleForm, CopyPutsTheSelectedLinesWholeOnTheClipboard)
{
    // The ten bytes of the prefix make this line longer than kDisplayBytes, so a copy taken from
    // text cut at that length would fail the comparison below.
    const QByteArray longLine = "1018 INFO " + QByteArray(TConsoleLogModel::kDisplayBytes, 'y');
    Fill(3);
    form.LogReceivedLine(longLine);
    Fill(2);
    ShowForm();
    TConsoleLogView* view = form.LogMemo();
    // The clicks aim at the rows' rectangles, so rows 0 to 5 have to be in view and laid out
    // first.
    view->scrollTo(Row(0), QAbstractItemView::PositionAtTop);
    Settle();
    QApplication::clipboard()->clear();

    // A click and a shift-click select rows 1 to 3; Ctrl+C copies them in order.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(Row(1)).center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view->visualRect(Row(3)).center());
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QString stamp = QStringLiteral("[09:05:07] ");
    EXPECT_EQ(QApplication::clipboard()->text(), stamp + "1018 INFO \"line 1\"\n" + stamp +
                                                     "1018 INFO \"line 2\"\n" + stamp +
                                                     ToDisplay(longLine));

    // A row added by control-click; the menu's Copy gives the same as Ctrl+C.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(Row(5)).center());
    using Ranges = std::vector<std::pair<int, int>>;
    // Ranges hold the first and last row, both included, in rising order.
    EXPECT_EQ(view->SelectedRanges(), (Ranges{{1, 3}, {5, 5}}));
    QApplication::clipboard()->clear();
    view->CopyAction()->trigger();
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    // Three rows from the first range and one from the second. A line break after the last row
    // would make a fifth, empty entry.
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.last(), stamp + "1018 INFO \"line 1\"");

    // Shift with the arrow keys extends from the clicked row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(Row(4)).center());
    QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    // The plain click dropped the earlier selection and anchored on row 4. Two steps up reach row
    // 2, and the range still puts the lower row first.
    EXPECT_EQ(view->SelectedRanges(), (Ranges{{2, 4}}));
}

TEST_F(ConsoleForm, MarkupInALineShowsAsCharacters)
{
    const QByteArray line =
        "1004 WHISPER eve 0010 \"<b>hi</b> &amp; <img src=x>\r\n\" " + QByteArray(300, '.');
    form.LogReceivedLine(line);
    ShowForm();
    TConsoleLogView* view = form.LogMemo();
    EXPECT_EQ(Row(0).data().toString(), QStringLiteral("[09:05:07] ") + ToDisplay(line));

    // The line is wider than the log, so its whole text shows in a tip, escaped.
    const QPoint at = view->visualRect(Row(0)).center();
    // The tip is requested with a hand-made event, so the test doesn't depend on the mouse resting
    // over the row.
    QHelpEvent tip(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &tip);
    EXPECT_TRUE(QToolTip::isVisible());
    // The line already holds "&amp;" as received characters, so escaping must turn it into
    // "&amp;amp;" for the tip to show what arrived.
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;hi&lt;/b&gt; &amp;amp;")));
    // and on one line: the received line break shows as a sign
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("\u240D\u240A")));
    EXPECT_FALSE(QToolTip::text().contains(QStringLiteral("<br>")));
    // The tip belongs to the whole application and would otherwise stay up for later tests.
    QToolTip::hideText();
}

TEST_F(ConsoleForm, LogFollowsNewLinesOnlyWhileScrolledToTheBottom)
{
    Fill(200);
    ShowForm();
    Settle();
    TConsoleLogView* view = form.LogMemo();
    // Whole rows only. At the bottom the top row is the row count less this number: with 20 rows
    // visible, 200 lines put row 180 on top.
    const int visible = view->viewport()->height() / view->RowHeight();
    ASSERT_GT(visible, 5);
    EXPECT_TRUE(view->AtBottom());
    EXPECT_EQ(view->TopRow(), 200 - visible);

    Fill(3);
    Settle();
    EXPECT_EQ(view->TopRow(), 203 - visible);
    // Two pixels into the last whole row, which must be row 202, the last of 203.
    EXPECT_TRUE(view->indexAt(QPoint(5, (visible - 1) * view->RowHeight() + 2)) == Row(202));

    // The scroll bar counts in rows, so this puts row 10 on top, away from the bottom, and the
    // five new lines must not move it.
    view->verticalScrollBar()->setValue(10);
    Fill(5);
    Settle();
    EXPECT_EQ(view->TopRow(), 10);

    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    Fill(1);
    Settle();
    EXPECT_EQ(view->TopRow(), 209 - visible);

    // A line after a quiet spell shows when the event loop next comes round.
    QTest::qWait(2 * TRowListView::kLayoutIntervalMs);
    Fill(1);
    // One pass of the event loop has to be enough here, so the test doesn't call Settle(), which
    // would also accept a delayed layout.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->LayoutPending());
    EXPECT_EQ(view->TopRow(), 210 - visible);
}
