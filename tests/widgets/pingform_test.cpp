#include "app/ToolbarLayout.h"
#include "app/ui/MainUnit.h"
#include "app/ui/ToolbarPositions.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "images/ui/ImageList.h"
#include "ping/PingThread.h"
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
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using namespace vorn::test;

namespace {

// The ping memo's three lines of advice, as one text.
const QString kAdviceText =
    QStringLiteral("In order to watch ping details you must turn Show Ping option on.");

const QDateTime kFirstMoment(QDate(2024, 5, 6), QTime(7, 8, 9));

QString Caption(const QWidget& form, const char* name)
{
    const auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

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
        form.SetClock([this] { return now; });
        form.SetLocale(TPingLocale{});
    }

    QDateTime now = kFirstMoment;
    TPingForm form;
};

TEST_F(PingForm, ControlsStandWhereTheyWereDesigned)
{
    EXPECT_EQ(form.windowTitle(), "Ping details");
    EXPECT_EQ(form.size(), QSize(368, 269));
    EXPECT_TRUE(form.isHidden());
    EXPECT_EQ(form.font().pixelSize(), 13);
    const struct
    {
        const char* name;
        int left, top;
        const char* text;
    } labels[] = {
        {"HistoryLabel", 16, 8, "History"},     {"StatisticsLabel", 193, 8, "Statistics"},
        {"StartedLabel", 209, 32, "Started: "}, {"Label7", 209, 72, "Average:"},
        {"AverageLabel", 305, 72, "\u2013"},    {"Label8", 209, 88, "Lowest:"},
        {"LowestLabel", 305, 88, "\u2013"},     {"Label6", 209, 104, "Highest:"},
        {"HighestLabel", 305, 104, "\u2013"},   {"Label1", 209, 128, "Transmitted:"},
        {"TransmittedLabel", 305, 128, "0"},    {"Label2", 209, 144, "Received:"},
        {"ReceivedLabel", 305, 144, "0"},       {"Label3", 209, 160, "Lost:"},
        {"LostLabel", 305, 160, "0"},           {"Label4", 209, 184, "Packet loss: "},
        {"LossLabel", 305, 184, "\u2013"},      {"Label5", 209, 200, "Disconnections:"},
        {"DiscsLabel", 305, 200, "0"},
    };
    for (const auto& l : labels) {
        const auto* label = form.findChild<QLabel*>(QString::fromLatin1(l.name));
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->pos(), QPoint(l.left, l.top)) << l.name;
        EXPECT_EQ(label->text(), QString::fromUtf8(l.text)) << l.name;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << l.name;
    }
    for (const char* heading : {"HistoryLabel", "StatisticsLabel"}) {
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
    EXPECT_EQ(form.PingMemo()->geometry(), QRect(32, 32, 137, 193));
    EXPECT_EQ(form.PingMemo()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form.PingMemo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.PingMemo()->palette().color(QPalette::Base),
              form.PingMemo()->palette().color(QPalette::Button));
    // The three lines of advice, each broken at blanks where this desktop's font is too wide
    // for the memo: every row is seen whole.
    const QStringList rows = Rows(form);
    EXPECT_EQ(rows.join(QString()), kAdviceText);
    EXPECT_GE(rows.size(), 3);
    const QFontMetrics metrics(form.PingMemo()->font());
    for (const QString& row : rows) {
        EXPECT_LE(metrics.horizontalAdvance(row.trimmed()),
                  form.PingMemo()->maximumViewportSize().width() - 6)
            << row.toStdString();
    }
    EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("Panel1"))->geometry(),
              QRect(16, 230, 345, 1));
    const auto* reset = form.findChild<QPushButton*>(QStringLiteral("ResetButton"));
    const auto* ok = form.findChild<QPushButton*>(QStringLiteral("OKButton"));
    ASSERT_TRUE(reset && ok);
    EXPECT_EQ(reset->text(), "Reset");
    EXPECT_EQ(reset->geometry(), QRect(208, 238, 75, 25));
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->geometry(), QRect(288, 238, 75, 25));
}

TEST_F(PingForm, ResetAndUpdatesShowTheFigures)
{
    form.ResetButtonClick();
    EXPECT_TRUE(Rows(form).isEmpty()) << "the advice goes";
    EXPECT_EQ(Caption(form, "StartedLabel"), "Started:\n2024-05-06 07:08:09");
    now = now.addSecs(1);
    form.PingUpdate(10);
    now = now.addSecs(1);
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
    form.SetLocale(TPingLocale{QStringLiteral("."), QStringLiteral(",")});
    EXPECT_EQ(Caption(form, "LossLabel"), "33,33%");
    EXPECT_EQ(Caption(form, "StartedLabel"), "Started:\n2024-05-06 07.08.09");
    EXPECT_EQ(form.History().Text(0), "[07.08.10] 10ms");

    // Two lost, a Reset, one lost: the loss run goes on across the Reset.
    form.PingUpdate(std::nullopt);
    form.PingUpdate(std::nullopt);
    form.ResetButtonClick();
    form.PingUpdate(std::nullopt);
    EXPECT_EQ(Caption(form, "DiscsLabel"), "1");
    EXPECT_EQ(Caption(form, "LossLabel"), "100%") << "a real result: every request lost";
    EXPECT_EQ(Caption(form, "AverageLabel"), "\u2013") << "no reply, no time";
}

TEST_F(PingForm, OKHasTheFocusFirstAndOnlyItsEscapeCloses)
{
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("OKButton"));
    auto* reset = form.findChild<QPushButton*>(QStringLiteral("ResetButton"));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.focusWidget(), ok);
    // The tab order: OK, the history, Reset, and round again.
    for (QWidget* next : {static_cast<QWidget*>(form.PingMemo()), static_cast<QWidget*>(reset),
                          static_cast<QWidget*>(ok)}) {
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(form.focusWidget(), next) << next->objectName().toStdString();
    }
    for (QWidget* w : {static_cast<QWidget*>(form.PingMemo()), static_cast<QWidget*>(reset)}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible()) << w->objectName().toStdString();
    }
    // Reopened, it has the control that had the focus at its close.
    reset->setFocus();
    form.close();
    form.show();
    EXPECT_EQ(form.focusWidget(), reset);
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
        CurrentSettings().Assign(TSettings{});
        TTimings t;
        t.pingPauseMs = 1;
        t.pingTimeoutMs = 600000; // an echo ends when the test answers it
        SetTimings(t);
        Start();
    }
    void TearDown() override { Stop(); }

    void Start()
    {
        TProgramOptions o = TestProgramOptions(dir.path(), &tray, kGatewayPort);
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
        main->SetPingForm(ping.get());
    }
    void Stop()
    {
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
        return program->PingThread()->Suspended() && !program->PingThread()->WaitingForFirstStart();
    }
    int Transmitted() const { return ping->Tally().stats.transmitted; }
    // Answers the echo under way and waits for its update.
    void Answer(const TEchoResult& result)
    {
        const int before = Transmitted();
        echo->Push(result);
        ASSERT_TRUE(SpinUntil([&] { return Transmitted() == before + 1; }));
    }
    void WaitForEcho(int calls) const
    {
        ASSERT_TRUE(SpinUntil([&] { return echo->Calls() == calls; }));
    }

    const TTimingsGuard timingsGuard;
    QTemporaryDir dir;
    MessageRecorder messages;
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
    EXPECT_EQ(echo->Calls(), 2);
    EXPECT_EQ(Caption(*ping, "TransmittedLabel"), "2");
    EXPECT_EQ(Rows(*ping).size(), 2);

    // On again after it parked: woken, with fresh figures.
    now = now.addSecs(60);
    Action("PingVisibility")->trigger();
    EXPECT_EQ(Caption(*ping, "StartedLabel"), "Started:\n2024-05-06 07:09:09");
    EXPECT_EQ(Caption(*ping, "TransmittedLabel"), "0");
    EXPECT_TRUE(Rows(*ping).isEmpty());
    WaitForEcho(3);
    Answer(TEchoResult::Replied(32));
    EXPECT_EQ(Caption(*ping, "AverageLabel"), "32ms");
}

TEST_F(PingToolbar, OffAndOnWithinOneCycleGoesOnWithoutAReset)
{
    Action("PingVisibility")->trigger();
    WaitForEcho(1);
    Answer(TEchoResult::Replied(30));
    WaitForEcho(2);
    now = now.addSecs(60);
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
    EXPECT_EQ(Caption(*ping, "AverageLabel"), "40ms");
    EXPECT_EQ(Rows(*ping).size(), 2);
}

TEST_F(PingToolbar, PingingGoesOnWhileTheMainWindowIsHidden)
{
    main->show();
    Action("PingVisibility")->trigger();
    WaitForEcho(1);
    main->hide();
    EXPECT_TRUE(Action("PingVisibility")->isChecked());
    Answer(TEchoResult::Replied(5));
    WaitForEcho(2);
    EXPECT_FALSE(Parked());
}

TEST_F(PingToolbar, PingDetailsAndTheToolbarButtonOpenThePingWindow)
{
    EXPECT_EQ(Action("PingDetailsButton")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(Action("PingLabel")->toolTip(), "Click to open Ping history");
    Action("PingDetailsButton")->trigger();
    EXPECT_TRUE(ping->isVisible());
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
    Stop();
    EXPECT_EQ(TIniFile(dir.filePath(QStringLiteral("Vorn.ini")))
                  .ReadInteger(kToolbarPrefix + "PingToolbar", "Visible", 0),
              1);

    now = now.addSecs(3600);
    Start();
    EXPECT_TRUE(program->PingThread()->WaitingForFirstStart());
    TBIniLoadPositions(main, dir.filePath(QStringLiteral("Vorn.ini")), kToolbarPrefix);
    EXPECT_FALSE(main->PingToolbar()->isHidden());
    EXPECT_TRUE(Action("PingVisibility")->isChecked());
    EXPECT_EQ(Caption(*ping, "StartedLabel"), "Started:\n2024-05-06 08:08:09");
    WaitForEcho(1);
    Answer(TEchoResult::Replied(9));
    EXPECT_EQ(PingLabel(), "9ms");

    // The layout applied again (the settings dialog's close) leaves a shown toolbar pinging.
    TBIniLoadPositions(main, dir.filePath(QStringLiteral("Vorn.ini")), kToolbarPrefix);
    EXPECT_EQ(Caption(*ping, "TransmittedLabel"), "1");
}

} // namespace
