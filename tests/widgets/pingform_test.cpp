/*
 * Checks the ping details window first by itself and then together with the main window, the tray
 * and the thread that pings. The first fixture feeds results straight into the form under a clock
 * that stands still until a test moves it, so times, figures and graph columns can be worked out
 * exactly. The second builds the whole program around a scripted echo: a test waits for the echo
 * to be called, pushes an answer and waits until the form has counted it. That order keeps the
 * test in step with the pinging, because each echo stays under way until it is answered. The
 * program is taken down before the form, to which its main window holds a plain pointer.
 */
#include "app/ToolbarLayout.h"
#include "app/ui/MainUnit.h"
#include "app/ui/ToolbarPositions.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "images/ui/ImageList.h"
#include "ping/PingThread.h"
#include "ping/ui/PingGraph.h"
#include "ping/ui/PingUnit.h"
#include "platform/IniFile.h"
#include "platform/ui/RowListView.h"
#include "support/Recorders.h"
#include "support/ScriptedEchoer.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using namespace vorn::test;

namespace {

// The ping memo's three lines of advice, as one text.
const QString kAdviceText =
    QStringLiteral("In order to watch ping details you must turn Show Ping option on.");

// Single digits, all different, so a lost leading zero or two swapped parts would show up in
// "2024-05-06 07:08:09".
const QDateTime kFirstMoment(QDate(2024, 5, 6), QTime(7, 8, 9));

// A missing label gives a text such as "<no LossLabel>", so the comparison fails with the name in
// its message instead of crashing on a null pointer.
QString Caption(const QWidget& form, const char* name)
{
    const auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// These are rows as shown: a line too long for the memo takes up several of them.
QStringList Rows(const TPingForm& form)
{
    QStringList rows;
    for (int i = 0; i < form.History().Count(); ++i)
        rows.append(form.History().Text(i));
    return rows;
}

class PingForm : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda reads now at each call, so a test moves time just by assigning to it. now is
        // declared before form and so outlives any call the form can make.
        form.SetClock([this] { return now; });
        // Set explicitly, so that the expected "07:08:09" and "33.33%" do not depend on the
        // separators of the machine's own locale.
        form.SetLocale(TPingLocale{});
    }

    QDateTime now = kFirstMoment;
    TPingForm form;
};

TEST_F(PingForm, ControlsStandWhereTheyWereDesigned)
{
    EXPECT_EQ(form.windowTitle(), "Ping details");
    EXPECT_EQ(form.size(), QSize(368, 469));
    EXPECT_TRUE(form.isHidden());
    EXPECT_EQ(form.font().pixelSize(), 13);
    const struct
    {
        // The en dash stands for a figure that has no value yet, while the counts begin at 0. The
        // dash is not Latin-1, which is why the texts are read with fromUtf8() and the names are
        // not.
        const char* name;
        int left, top;
        const char* text;
    } labels[] = {
        {"HistoryLabel", 16, 8, "History"},     {"StatisticsLabel", 193, 8, "Statistics"},
        {"StartedLabel", 209, 32, "Started: "}, {"Label7", 209, 72, "Average:"},
        {"AverageLabel", 305, 72, "\u2013"},    {"Label8", 209, 88, "Lowest:"},
        {"LowestLabel", 305, 88, "\u2013"},     {"Label6", 209, 104, "Highest:"},
        {"HighestLabel", 305, 104, "\u2013"},   {"JitterName", 209, 120, "Jitter:"},
        {"JitterLabel", 305, 120, "\u2013"},    {"Label1", 209, 144, "Transmitted:"},
        {"TransmittedLabel", 305, 144, "0"},    {"Label2", 209, 160, "Received:"},
        {"ReceivedLabel", 305, 160, "0"},       {"Label3", 209, 176, "Lost:"},
        {"LostLabel", 305, 176, "0"},           {"Label4", 209, 200, "Packet loss: "},
        {"LossLabel", 305, 200, "\u2013"},      {"Label5", 209, 216, "Disconnections:"},
        {"DiscsLabel", 305, 216, "0"},          {"GraphLabel", 16, 250, "Round trip"},
    };
    for (const auto& l : labels) {
        const auto* label = form.findChild<QLabel*>(QString::fromLatin1(l.name));
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->pos(), QPoint(l.left, l.top)) << l.name;
        EXPECT_EQ(label->text(), QString::fromUtf8(l.text)) << l.name;
        // Qt's default would guess from the text whether it is markup; plain text shows the
        // characters as they are.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << l.name;
    }
    for (const char* heading : {"HistoryLabel", "StatisticsLabel", "GraphLabel"}) {
        const QFont f = form.findChild<QLabel*>(QString::fromLatin1(heading))->font();
        EXPECT_TRUE(f.bold() && f.underline()) << heading;
    }
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("HistoryLabel"))->size(), QSize(153, 17));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("StatisticsLabel"))->size(), QSize(168, 17));
    const auto* label5 = form.findChild<QLabel*>(QStringLiteral("Label5"));
    EXPECT_EQ(label5->toolTip(),
              "Number of times when there were more than 2 packets lost in a row");
    EXPECT_EQ(label5->cursor().shape(), Qt::WhatsThisCursor);

    EXPECT_EQ(form.PingMemo()->objectName(), "PingMemo");
    EXPECT_EQ(form.PingMemo()->geometry(), QRect(32, 32, 137, 209));
    EXPECT_EQ(form.PingMemo()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form.PingMemo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.PingMemo()->palette().color(QPalette::Base),
              form.PingMemo()->palette().color(QPalette::Button));
    // The three lines of advice, each broken at blanks where this desktop's font is too wide
    // for the memo: every row is seen whole.
    const QStringList rows = Rows(form);
    // Joined without a separator, the rows give the advice back only if the blank at each break
    // stays on its row. The width check below trims that blank, which nobody sees.
    EXPECT_EQ(rows.join(QString()), kAdviceText);
    EXPECT_GE(rows.size(), 3);
    const QFontMetrics metrics(form.PingMemo()->font());
    for (const QString& row : rows) {
        EXPECT_LE(metrics.horizontalAdvance(row.trimmed()),
                  form.PingMemo()->maximumViewportSize().width() - 6)
            << row.toStdString();
    }
    EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("Panel1"))->geometry(),
              QRect(16, 430, 345, 1));
    const auto* reset = form.findChild<QPushButton*>(QStringLiteral("ResetButton"));
    const auto* ok = form.findChild<QPushButton*>(QStringLiteral("OKButton"));
    ASSERT_TRUE(reset && ok);
    EXPECT_EQ(reset->text(), "Reset");
    EXPECT_EQ(reset->geometry(), QRect(208, 438, 75, 25));
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->geometry(), QRect(288, 438, 75, 25));
    EXPECT_EQ(form.Graph()->objectName(), "PingGraph");
    EXPECT_EQ(form.Graph()->geometry(), QRect(16, 274, 345, 148));
    const auto* lastHour = form.findChild<QPushButton*>(QStringLiteral("LastHourButton"));
    const auto* wholeRun = form.findChild<QPushButton*>(QStringLiteral("WholeRunButton"));
    ASSERT_TRUE(lastHour && wholeRun);
    EXPECT_EQ(lastHour->text(), "Last hour");
    EXPECT_EQ(lastHour->geometry(), QRect(208, 247, 75, 22));
    EXPECT_TRUE(lastHour->isChecked());
    EXPECT_EQ(wholeRun->text(), "Whole run");
    EXPECT_EQ(wholeRun->geometry(), QRect(288, 247, 75, 22));
    EXPECT_FALSE(wholeRun->isChecked());
}

TEST_F(PingForm, ResetAndUpdatesShowTheFigures)
{
    // The Reset clears the advice from the history, so the rows compared below are results and
    // nothing else.
    form.ResetButtonClick();
    EXPECT_TRUE(Rows(form).isEmpty()) << "the advice goes";
    EXPECT_EQ(Caption(form, "StartedLabel"), "Started:\n2024-05-06 07:08:09");
    now = now.addSecs(1);
    form.PingUpdate(10);
    now = now.addSecs(1);
    // No value means a lost echo, shown as "*ms". It counts as transmitted but has no time, so the
    // average is (10 + 12) / 2 = 11 and the loss is 1 of 3, 33.33%.
    form.PingUpdate(std::nullopt);
    now = now.addSecs(5);
    form.PingUpdate(12);
    EXPECT_EQ(Rows(form), (QStringList{"[07:08:10] 10ms", "[07:08:11] *ms", "[07:08:16] 12ms"}));
    const struct
    {
        const char* name;
        const char* text;
    } figures[] = {
        {"AverageLabel", "11ms"},  {"LowestLabel", "10ms"}, {"HighestLabel", "12ms"},
        {"TransmittedLabel", "3"}, {"ReceivedLabel", "2"},  {"LostLabel", "1"},
        {"LossLabel", "33.33%"},   {"DiscsLabel", "0"},
    };
    for (const auto& f : figures)
        EXPECT_EQ(Caption(form, f.name), QString::fromLatin1(f.text)) << f.name;
    EXPECT_EQ(Caption(form, "JitterLabel"), "\u2013") << "two replies, but a lost echo between";
    // The time separator comes first, the decimal one second. A new locale rewrites what is
    // already on show, the start time and the old history rows included, without waiting for
    // another ping.
    form.SetLocale(TPingLocale{QStringLiteral("."), QStringLiteral(",")});
    EXPECT_EQ(Caption(form, "LossLabel"), "33,33%");
    EXPECT_EQ(Caption(form, "StartedLabel"), "Started:\n2024-05-06 07.08.09");
    EXPECT_EQ(form.History().Text(0), "[07.08.10] 10ms");

    // Two lost, a Reset, one lost: the loss run goes on across the Reset.
    form.PingUpdate(std::nullopt);
    form.PingUpdate(std::nullopt);
    // The Reset clears the figures but not the count of losses in a row. The loss after it is
    // therefore the third, and more than two in a row make a disconnection; counted afresh it
    // would be the first and DiscsLabel would stay at 0.
    form.ResetButtonClick();
    form.PingUpdate(std::nullopt);
    EXPECT_EQ(Caption(form, "DiscsLabel"), "1");
    EXPECT_EQ(Caption(form, "LossLabel"), "100%") << "a real result: every request lost";
    EXPECT_EQ(Caption(form, "AverageLabel"), "\u2013") << "no reply, no time";
}

TEST_F(PingForm, JitterShowsOnceTwoRepliesFollowEachOther)
{
    form.ResetButtonClick();
    // Jitter is the mean difference between replies that follow each other directly. From 12 to 15
    // it is 3, with 16 it becomes (3 + 1) / 2 = 2, and the second 16 adds a zero: (3 + 1 + 0) / 3
    // = 1.33.
    const struct
    {
        TPingResult result;
        const char* jitter;
    } steps[] = {
        {10, "\u2013"}, {std::nullopt, "\u2013"},
        {12, "\u2013"}, // the lost echo parts them
        {15, "3ms"},    {16, "2ms"},
        {16, "1.33ms"},
    };
    for (const auto& step : steps) {
        form.PingUpdate(step.result);
        EXPECT_EQ(Caption(form, "JitterLabel"), QString::fromUtf8(step.jitter))
            << PingResultText(step.result).toStdString();
    }
    form.SetLocale(TPingLocale{QStringLiteral(":"), QStringLiteral(",")});
    EXPECT_EQ(Caption(form, "JitterLabel"), "1,33ms");
    form.ResetButtonClick();
    // Had the last 16 been kept as the reply before it, this 40 would give a jitter of 24ms.
    form.PingUpdate(40);
    EXPECT_EQ(Caption(form, "JitterLabel"), "\u2013") << "no pair across a Reset";
}

// The pixel column x of the graph as drawn now, top to bottom.
QList<QColor> DrawnColumn(TPingGraph& graph, int x)
{
    // Painted anew at each call, so the column shows the form's present state. Index 0 is the
    // plot's top row, so a small index means high up in the graph.
    const QImage image = graph.grab().toImage();
    QList<QColor> column;
    const QRect plot = graph.PlotRect();
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        column.append(image.pixelColor(x, y));
    return column;
}

TEST_F(PingForm, TheGraphFollowsRepliesAndTheSpanSwitch)
{
    TPingGraph& graph = *form.Graph();
    const int right = graph.PlotRect().right();
    const int width = graph.PlotRect().width();
    // Fatal, because the column numbers worked out below hold for this width: 345 less one pixel
    // of frame on either side.
    ASSERT_EQ(width, 343) << "within its frame";
    form.ResetButtonClick();
    const QDateTime started = now;
    now = now.addSecs(600);
    form.PingUpdate(80);
    // The last hour ends now: the reply is in the last column, drawn in its upper part
    // (the scale's top is 100 ms).
    std::vector<TPingColumn> columns = graph.Columns();
    EXPECT_EQ(graph.Shown().toMs, now.toMSecsSinceEpoch());
    EXPECT_EQ(graph.Shown().fromMs, now.toMSecsSinceEpoch() - TPingGraph::kHourMs);
    // With a single reply in the column, all four of its times are that reply's.
    EXPECT_EQ(columns.back(), (TPingColumn{80, 80, 80, 80, true}));
    EXPECT_EQ(TPingGraph::ScaleTop(columns), 100);
    QList<QColor> drawn = DrawnColumn(graph, right);
    // The first pixel in the line's colour, counted from the top. A time of 80 under a top of 100
    // lies about a fifth of the way down, well within the upper third; drawn upside down it would
    // be at four fifths.
    const qsizetype lineAt = drawn.indexOf(TPingGraph::LineColor());
    ASSERT_GE(lineAt, 0);
    EXPECT_LT(lineAt, drawn.size() / 3);

    // A minute on the reply has scrolled left and the lost echo is the newest column.
    now = now.addSecs(60);
    form.PingUpdate(std::nullopt);
    columns = graph.Columns();
    EXPECT_EQ(columns.back(), (TPingColumn{0, 0, 0, 0, false, true, false, true, true}));
    drawn = DrawnColumn(graph, right);
    // The mark of a lost echo reaches the plot's top row, and the column has no line in it.
    EXPECT_EQ(drawn.front(), TPingGraph::LostColor());
    EXPECT_FALSE(drawn.contains(TPingGraph::LineColor()));
    const auto replied = std::find_if(columns.rbegin(), columns.rend(),
                                      [](const TPingColumn& c) { return c.replied; });
    ASSERT_NE(replied, columns.rend());
    // The reply lies 3,540,000 ms into the hour. By the same sum as for the whole run below,
    // 3,540,000 * 343 / 3,600,001 is 337, five columns before the last one, 342.
    EXPECT_EQ(replied - columns.rbegin(), 5) << "343 columns an hour: a minute is 5.7";

    // The whole run starts at the Reset; the reply stands at 10 of its 11 minutes.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("WholeRunButton")),
                      Qt::LeftButton);
    EXPECT_EQ(graph.Span(), TPingGraph::TSpan::WholeRun);
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("LastHourButton"))->isChecked());
    EXPECT_EQ(graph.Shown().fromMs, started.toMSecsSinceEpoch());
    columns = graph.Columns();
    // The share of the run that had passed at the reply, in columns: 600,000 * 343 / 660,001 is
    // 311. The added 1 keeps the run's last moment inside the plot: 660,000 * 343 / 660,001 is
    // 342, but divided by 660,000 it would be 343, one past the end.
    const std::size_t replyColumn = std::size_t(600'000LL * width / (660'000 + 1));
    EXPECT_TRUE(columns[replyColumn].replied);
    EXPECT_TRUE(columns.back().lost);
    EXPECT_TRUE(DrawnColumn(graph, graph.PlotRect().left() + int(replyColumn))
                    .contains(TPingGraph::LineColor()));

    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("LastHourButton")),
                      Qt::LeftButton);
    EXPECT_EQ(graph.Span(), TPingGraph::TSpan::LastHour);
    EXPECT_EQ(graph.Shown().fromMs, now.toMSecsSinceEpoch() - TPingGraph::kHourMs);

    // A Reset starts the graph afresh too.
    form.ResetButtonClick();
    EXPECT_EQ(form.Series().Count(), 0u);
    // An empty series still gives one column for each pixel of width, all of them in their default
    // state.
    EXPECT_EQ(graph.Columns(), std::vector<TPingColumn>(std::size_t(width)));
}

TEST_F(PingForm, TheLineBreaksAtLostEchoesAndDisconnectionsOnly)
{
    TPingGraph& graph = *form.Graph();
    const QRect plot = graph.PlotRect();
    form.ResetButtonClick();
    const QDateTime started = now;
    // Times are counted from the Reset, where the whole run begins, so they can be turned directly
    // into columns.
    const auto at = [&](int ms) { now = started.addMSecs(ms); };
    // Each pair of replies 50 s apart: between them the line goes on across plain time only,
    // though the mark shares its column with the reply before it.
    const struct
    {
        const char* what;
        int from;
        std::function<void()> between;
        bool joined;
    } cases[] = {
        {"plain time", 10'000, [] {}, true},
        {"gateway offline", 70'000, [&] { form.GatewayWentOffline(); }, false},
        {"ping not sent", 130'000, [&] { form.PingNotSent(); }, false},
        {"lost echo", 190'000, [&] { form.PingUpdate(std::nullopt); }, false},
    };
    for (const auto& c : cases) {
        at(c.from);
        form.PingUpdate(50);
        // 200 ms after the reply is still the same second: 70,000 and 70,200 both fall into column
        // 70. The line has to break all the same, so the order of events within a column matters.
        at(c.from + 200);
        c.between();
        at(c.from + 50'000);
        form.PingUpdate(50);
    }
    // The span plus one millisecond is shared out among the columns, so 343 * 1000 - 1 gives each
    // exactly 1000 ms and column n holds second n. The last reply is at 240 s, well before this
    // end.
    at(plot.width() * 1000 - 1); // a second a column
    graph.SetSpan(TPingGraph::TSpan::WholeRun);
    const QImage image = graph.grab().toImage();
    for (const auto& c : cases) {
        int drawn = 0;
        // Looks at the 30 columns from 10 to 39 seconds after the first reply, clear of both ends
        // of the pair. Both replies are 50 ms, so a joined line is level and puts one pixel into
        // each column, 30 in all; a broken one leaves none.
        for (int x = plot.left() + c.from / 1000 + 10; x < plot.left() + c.from / 1000 + 40; ++x) {
            for (int y = plot.top(); y <= plot.bottom(); ++y)
                drawn += image.pixelColor(x, y) == TPingGraph::LineColor();
        }
        EXPECT_EQ(drawn, c.joined ? 30 : 0) << c.what;
    }
}

TEST_F(PingForm, OKHasTheFocusFirstAndOnlyItsEscapeCloses)
{
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("OKButton"));
    auto* reset = form.findChild<QPushButton*>(QStringLiteral("ResetButton"));
    form.show();
    form.activateWindow();
    // Focus and the Tab key work reliably only in an active window, so the test stops here if the
    // desktop does not grant it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.focusWidget(), ok);
    auto* lastHour = form.findChild<QPushButton*>(QStringLiteral("LastHourButton"));
    auto* wholeRun = form.findChild<QPushButton*>(QStringLiteral("WholeRunButton"));
    // The tab order: OK, the history, the graph's span (one stop, as radio buttons are),
    // Reset, and round again.
    for (QWidget* next : {static_cast<QWidget*>(form.PingMemo()), static_cast<QWidget*>(lastHour),
                          static_cast<QWidget*>(reset), static_cast<QWidget*>(ok)}) {
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(form.focusWidget(), next) << next->objectName().toStdString();
    }
    // Within the switch the arrows move.
    lastHour->setFocus();
    QTest::keyClick(lastHour, Qt::Key_Right);
    EXPECT_EQ(form.focusWidget(), wholeRun) << form.focusWidget()->objectName().toStdString();
    EXPECT_TRUE(wholeRun->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(form.PingMemo()), static_cast<QWidget*>(reset),
                       static_cast<QWidget*>(wholeRun)}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible()) << w->objectName().toStdString();
    }
    // Reopened, it has the control that had the focus at its close.
    reset->setFocus();
    // Closing hides the form without destroying it, which is why the same object can be shown
    // again with its focus and its history.
    form.close();
    form.show();
    EXPECT_EQ(form.focusWidget(), reset);
    // Needed before the key: the loop above showed that Escape leaves the window open when another
    // control has the focus.
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());

    form.show();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Rows(form).join(QString()), kAdviceText) << "closing keeps what the window shows";
}

TEST_F(PingForm, HistoryRowsCanBeCopied)
{
    form.ResetButtonClick();
    for (int ms : {1, 2, 3})
        form.PingUpdate(ms);
    // The test does not move the clock, so the three rows share one time. They are joined by line
    // breaks with none after the last.
    form.PingMemo()->selectAll();
    form.PingMemo()->CopyAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "[07:08:09] 1ms\n[07:08:09] 2ms\n[07:08:09] 3ms");
}

// The main window with the ping window, pinging through a scripted echo.
class PingToolbar : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("lock"))));
        // The settings are shared by the whole process, so what an earlier test chose is
        // overwritten with the defaults.
        CurrentSettings().Assign(TSettings{});
        TTimings t;
        // With a pause of 1 ms the next echo follows almost at once after an answer, so a wait for
        // it is short.
        t.pingPauseMs = 1;
        t.pingTimeoutMs = 600000; // an echo ends when the test answers it
        SetTimings(t);
        // Comes last, since the program is to be built with the settings and timings just set.
        Start();
    }
    void TearDown() override { Stop(); }

    void Start()
    {
        TProgramOptions o = TestProgramOptions(dir.path(), &tray, kGatewayPort);
        // The program owns the echoer; echo is just a plain pointer for scripting it. It may be
        // used from Start() until Stop(), and after another Start() it refers to a new echoer
        // whose calls count from 1.
        o.pingEchoer = [this](int fd) {
            auto e = std::make_unique<TScriptedEchoer>(fd);
            echo = e.get();
            return e;
        };
        program = std::make_unique<TProgram>(o);
        main = &program->MainForm();
        ASSERT_TRUE(program->Create());
        ping = std::make_unique<TPingForm>();
        ping->SetClock([this] { return now; });
        ping->SetLocale(TPingLocale{});
        // The main window gets a plain pointer while the fixture keeps ownership. Clock and locale
        // are set beforehand, so the form is ready by the time the window can reach it.
        main->SetPingForm(ping.get());
    }
    void Stop()
    {
        // The program goes before the form, since its main window still points to the form. main
        // points into the program and is cleared along with it.
        program.reset();
        main = nullptr;
        ping.reset();
    }

    QAction* Action(const char* name) const
    {
        return main->findChild<QAction*>(QString::fromLatin1(name));
    }
    QString PingLabel() const { return Action("PingLabel")->text(); }
    bool Parked() const
    {
        // A thread that still waits for its first start is ruled out, so this is true only of one
        // that was started and has come to rest again.
        return program->PingThread()->Suspended() && !program->PingThread()->WaitingForFirstStart();
    }
    int Transmitted() const { return ping->Tally().stats.transmitted; }
    // Answers the echo under way and waits for its update.
    void Answer(const TEchoResult& result)
    {
        // Read before the push, because the update may arrive at any time after it. The count
        // belongs to the present figures, so a Reset during the wait would make it fail.
        const int before = Transmitted();
        echo->Push(result);
        // A failed ASSERT leaves just this helper; the test that called it goes on to its own
        // checks.
        ASSERT_TRUE(SpinUntil([&] { return Transmitted() == before + 1; }));
    }
    void WaitForEcho(int calls) const
    {
        // An exact count is enough: the next echo cannot begin until the test has answered the one
        // under way, so the number cannot run past the one awaited.
        ASSERT_TRUE(SpinUntil([&] { return echo->Calls() == calls; }));
    }

    // Declared first, so it exists before SetUp() changes the timings and is destroyed after all
    // the other members.
    const TTimingsGuard timingsGuard;
    QTemporaryDir dir;
    MessageRecorder messages;
    // The program's options hold its address, so it has to outlive the program; TearDown()
    // destroys that before any member goes.
    RecordingTray tray;
    QDateTime now = kFirstMoment;
    TScriptedEchoer* echo = nullptr;
    std::unique_ptr<TProgram> program;
    TMainForm* main = nullptr;
    std::unique_ptr<TPingForm> ping;
};

TEST_F(PingToolbar, HiddenAtStartNothingPings)
{
    EXPECT_TRUE(main->PingToolbar()->isHidden());
    EXPECT_FALSE(Action("PingVisibility")->isChecked());
    EXPECT_TRUE(program->PingThread()->WaitingForFirstStart());
    EXPECT_EQ(echo->Calls(), 0);
    EXPECT_EQ(PingLabel(), "*");
    EXPECT_EQ(Rows(*ping).join(QString()), kAdviceText);
}

TEST_F(PingToolbar, ShowPingOnResetsThenEachEchoUpdatesButtonTipAndWindow)
{
    // Puts the plain status tip in place first, so the time can be seen being added to a known
    // text.
    program->Notices().ShowStatusTip();
    Action("PingVisibility")->trigger();
    EXPECT_FALSE(main->PingToolbar()->isHidden());
    EXPECT_TRUE(Action("PingVisibility")->isChecked());
    EXPECT_TRUE(Rows(*ping).isEmpty()) << "the advice is gone";
    EXPECT_EQ(Caption(*ping, "StartedLabel"), "Started:\n2024-05-06 07:08:09");
    EXPECT_EQ(Caption(*ping, "TransmittedLabel"), "0");

    WaitForEcho(1);
    EXPECT_EQ(echo->Hosts().front(), kDefaultGateway);
    Answer(TEchoResult::Replied(42));
    EXPECT_EQ(PingLabel(), "42ms");
    EXPECT_EQ(program->TrayHint(), "VORN: Offline (42ms) ");
    EXPECT_EQ(tray.tips.last(), "VORN: Offline (42ms) ");
    EXPECT_EQ(program->TrayImage(), kImgTrayOffline);
    EXPECT_EQ(Rows(*ping), QStringList{"[07:08:09] 42ms"});

    // A notice keeps its picture and gets the time too.
    program->Notices().Post(QStringLiteral("VORN: User (Alpha) is online"), TTrayPicture::Users,
                            false);
    // One reply and one lost echo make the loss 1 of 2, 50%. The notice's text and picture must
    // both survive this update.
    Answer(TEchoResult::Lost());
    EXPECT_EQ(PingLabel(), "*ms");
    EXPECT_EQ(program->TrayHint(), "VORN: User (Alpha) is online (*ms) ");
    EXPECT_EQ(program->TrayImage(), kImgUsers);
    EXPECT_EQ(Caption(*ping, "LossLabel"), "50%");
    EXPECT_EQ(Rows(*ping).last(), "[07:08:09] *ms");
}

TEST_F(PingToolbar, ShowPingOffRestoresTheStatusTipAndStarAndKeepsTheFigures)
{
    Action("PingVisibility")->trigger();
    WaitForEcho(1);
    Answer(TEchoResult::Replied(30));
    // The second echo is under way before Show Ping is turned off, which is the case under test: a
    // cycle already begun is not cut short.
    WaitForEcho(2);
    Action("PingVisibility")->trigger();
    EXPECT_TRUE(main->PingToolbar()->isHidden());
    EXPECT_FALSE(Action("PingVisibility")->isChecked());
    EXPECT_EQ(PingLabel(), "*");
    EXPECT_EQ(program->TrayHint(), "VORN: Offline");
    EXPECT_EQ(program->TrayImage(), kImgTrayOffline);

    // The cycle under way still has its update, then the thread parks.
    Answer(TEchoResult::Replied(31));
    EXPECT_EQ(PingLabel(), "31ms");
    ASSERT_TRUE(SpinUntil([&] { return Parked(); }));
    // Still 2, so no third echo was begun between the last answer and the parking.
    EXPECT_EQ(echo->Calls(), 2);
    EXPECT_EQ(Caption(*ping, "TransmittedLabel"), "2");
    EXPECT_EQ(Rows(*ping).size(), 2);

    // On again after it parked: woken, with fresh figures.
    now = now.addSecs(60);
    Action("PingVisibility")->trigger();
    // The clock was moved on by a minute, so 07:09:09 proves a new Reset and not the start time
    // left from before.
    EXPECT_EQ(Caption(*ping, "StartedLabel"), "Started:\n2024-05-06 07:09:09");
    EXPECT_EQ(Caption(*ping, "TransmittedLabel"), "0");
    EXPECT_TRUE(Rows(*ping).isEmpty());
    // The echoer counts its calls across a Reset, so the first echo with the fresh figures is its
    // third.
    WaitForEcho(3);
    Answer(TEchoResult::Replied(32));
    // Had the two earlier replies been kept, the average would be (30 + 31 + 32) / 3 = 31.
    EXPECT_EQ(Caption(*ping, "AverageLabel"), "32ms");
}

TEST_F(PingToolbar, OffAndOnWithinOneCycleGoesOnWithoutAReset)
{
    Action("PingVisibility")->trigger();
    WaitForEcho(1);
    Answer(TEchoResult::Replied(30));
    WaitForEcho(2);
    // Time moves on so that a Reset would betray itself: the start would then read 07:09:09
    // instead of 07:08:09.
    now = now.addSecs(60);
    // The second echo is still unanswered, so the thread has no chance to park between hiding and
    // showing. Hiding the toolbar itself, not through its action, also checks that the action's
    // tick follows.
    main->PingToolbar()->hide();
    main->PingToolbar()->show();
    EXPECT_TRUE(Action("PingVisibility")->isChecked());
    EXPECT_EQ(PingLabel(), "*") << "both times the second branch";
    EXPECT_EQ(program->TrayHint(), "VORN: Offline");
    EXPECT_EQ(Caption(*ping, "StartedLabel"), "Started:\n2024-05-06 07:08:09");
    EXPECT_EQ(Caption(*ping, "TransmittedLabel"), "1");

    Answer(TEchoResult::Replied(50));
    WaitForEcho(3);
    EXPECT_EQ(Caption(*ping, "TransmittedLabel"), "2");
    // The mean of 30 and 50, so the reply from before the switch still counts.
    EXPECT_EQ(Caption(*ping, "AverageLabel"), "40ms");
    EXPECT_EQ(Rows(*ping).size(), 2);
}

TEST_F(PingToolbar, TheGraphMarksGoingOfflineAndPingsNotSentWhilePinging)
{
    // Setting the state and announcing it are two steps; the mark can come only with the second.
    const auto shown = [this](LoginState state) {
        main->Login().Set(state);
        program->Events().ShowLoginState();
    };
    // Counts over the whole series, so a mark that was added twice or too early is caught as well.
    const auto marks = [this](TPingEvent event) {
        int n = 0;
        for (std::size_t i = 0; i < ping->Series().Count(); ++i)
            n += ping->Series().At(i).event == event;
        return n;
    };
    shown(LoginState::Online);
    shown(LoginState::Offline); // not pinging: no mark, and no window made for it
    Action("PingVisibility")->trigger();
    WaitForEcho(1);
    Answer(TEchoResult::Replied(20));
    // Only the step from logged in to offline is a disconnection, not a failed new try.
    for (LoginState s : {LoginState::Offline, LoginState::Connecting, LoginState::Offline,
                         LoginState::Online, LoginState::Away, LoginState::Offline})
        shown(s);
    // Three of these steps end in Offline: from Offline, from Connecting and from Away. Just the
    // last leaves a logged-in state, so one mark is right.
    EXPECT_EQ(marks(TPingEvent::Offline), 1);

    WaitForEcho(2);
    // Pushed by hand and not with Answer(), because this result is awaited by its mark in the
    // series and not by the count of transmitted pings.
    echo->Push(TEchoResult::Failed(TPingMessage::HostNotFound, 0));
    ASSERT_TRUE(SpinUntil([&] { return marks(TPingEvent::SendFailed) == 1; }));
    ASSERT_TRUE(SpinUntil([&] { return Parked(); })) << "after its error box";
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(marks(TPingEvent::Reply), 1);
    // The clock stands still in this test, so the reply and both marks fall into the newest
    // column.
    EXPECT_TRUE(ping->Graph()->Columns().back().disconnected);
}

TEST_F(PingToolbar, PingingGoesOnWhileTheMainWindowIsHidden)
{
    main->show();
    Action("PingVisibility")->trigger();
    WaitForEcho(1);
    // Hiding the window takes the toolbar on it out of sight too. That must not be taken for Show
    // Ping being turned off.
    main->hide();
    EXPECT_TRUE(Action("PingVisibility")->isChecked());
    Answer(TEchoResult::Replied(5));
    // A further echo after the answer shows that the cycle was not the last one.
    WaitForEcho(2);
    EXPECT_FALSE(Parked());
}

TEST_F(PingToolbar, PingDetailsAndTheToolbarButtonOpenThePingWindow)
{
    EXPECT_EQ(Action("PingDetailsButton")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(Action("PingLabel")->toolTip(), "Click to open Ping history");
    Action("PingDetailsButton")->trigger();
    EXPECT_TRUE(ping->isVisible());
    // The window can be opened again because closing keeps the form; the second opening below
    // comes from the toolbar's button.
    ping->close();
    Action("PingLabel")->trigger();
    EXPECT_TRUE(ping->isVisible());
    EXPECT_EQ(Rows(*ping).join(QString()), kAdviceText) << "opening it starts nothing";
    EXPECT_TRUE(program->PingThread()->WaitingForFirstStart());
}

TEST_F(PingToolbar, ShownAtTheLastExitItPingsFromTheStart)
{
    Action("PingVisibility")->trigger();
    WaitForEcho(1);
    main->Exit();
    ASSERT_TRUE(main->Closed());
    // The program is gone before the file is read, so the value comes from disk. The default of 0
    // makes a missing entry fail the check.
    Stop();
    EXPECT_EQ(TIniFile(dir.filePath(QStringLiteral("Vorn.ini")))
                  .ReadInteger(kToolbarPrefix + "PingToolbar", "Visible", 0),
              1);

    now = now.addSecs(3600);
    Start();
    // Building the program does not start the pinging. It is the saved layout, loaded next, that
    // shows the toolbar and so sets the thread going.
    EXPECT_TRUE(program->PingThread()->WaitingForFirstStart());
    TBIniLoadPositions(main, dir.filePath(QStringLiteral("Vorn.ini")), kToolbarPrefix);
    EXPECT_FALSE(main->PingToolbar()->isHidden());
    EXPECT_TRUE(Action("PingVisibility")->isChecked());
    // One hour after the first start, so the Reset came from this start and from the new form's
    // clock.
    EXPECT_EQ(Caption(*ping, "StartedLabel"), "Started:\n2024-05-06 08:08:09");
    WaitForEcho(1);
    Answer(TEchoResult::Replied(9));
    EXPECT_EQ(PingLabel(), "9ms");

    // The layout applied again (the settings dialog's close) leaves a shown toolbar pinging.
    TBIniLoadPositions(main, dir.filePath(QStringLiteral("Vorn.ini")), kToolbarPrefix);
    // A second Reset would have put the count back to 0.
    EXPECT_EQ(Caption(*ping, "TransmittedLabel"), "1");
}

} // namespace
