// The desktop's notices through a real notification service (dunst on a session bus of the
// test's own), driven through the loopback gateway: what the service received, and what a
// click on a notice opens.
#include "app/ui/Composition.h"
#include "app/ui/MainUnit.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "conversations/ui/ChatUnit.h"
#include "conversations/ui/ChatWindows.h"
#include "gateway/Gateway.h"
#include "platform/DesktopNotifier.h"
#include "support/LoopbackGateway.h"
#include "support/NotificationService.h"
#include "support/Recorders.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

using namespace vorn;
using namespace vorn::test;

namespace {

// The log's warnings while it lives.
class WarningRecorder
{
public:
    WarningRecorder()
    {
        current_ = this;
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (type == QtWarningMsg)
                    current_->warnings.append(text);
                current_->previous_(type, context, text);
            });
    }
    ~WarningRecorder()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    qsizetype Count(const QString& part) const
    {
        qsizetype n = 0;
        for (const QString& w : warnings)
            n += w.contains(part);
        return n;
    }

    QStringList warnings;

private:
    static inline WarningRecorder* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

class Notices : public ::testing::Test
{
protected:
    explicit Notices(bool withService = true) : service(withService) {}

    void SetUp() override
    {
        ASSERT_TRUE(service.Ready()) << service.Error().toStdString();
        TTimings t;
        t.pacingScale = 0.01;
        // The passes come when the test asks for them.
        t.pollIntervalMs = 600000;
        SetTimings(t);
        TSettings s;
        s.Gateway = "127.0.0.1";
        CurrentSettings().Assign(s);
        server.SetScript([this](const QByteArray& line) -> QList<QByteArray> {
            std::lock_guard lock(mutex);
            if (line == "anonymous")
                return {"2010 NAME tester"};
            QList<QByteArray> out{line};
            if (line.startsWith("/whois ") && !late.contains(line.mid(7))) {
                const auto it = replies.find(line.mid(7));
                out.append(it != replies.end() ? it->second
                                               : "1019 ERROR \"That user is not logged on.\"");
            }
            return out;
        });
        TProgramOptions o = TestProgramOptions(dir.path(), &tray, server.Port());
        o.notificationBus = BusAddress();
        program = std::make_unique<TProgram>(std::move(o));
        ASSERT_TRUE(program->Create());
        QObject::connect(
            &program->Gateway(), &TGateway::commandLeft, &program->Gateway(),
            [this](const QByteArray& command) { whoisSent += command.startsWith("/whois "); });
        QObject::connect(&program->Events(), &TGatewayEvents::lineReceived, &program->Events(),
                         [this](const QByteArray& line) {
                             answers += line.startsWith("1018 ") || line.startsWith("1019 ");
                         });
    }
    void TearDown() override { program.reset(); }

    virtual QString BusAddress() const { return service.Address(); }

    // Users the roster knew offline before this login, as an earlier connection leaves them.
    void LoadOffline(const QList<QByteArray>& names)
    {
        for (const QByteArray& n : names)
            program->MainForm().LoadEntry(n);
        TRosterModel& roster = program->Roster();
        for (int i = 0; i < roster.Count(); ++i)
            roster.SetPresence(i, TPresence::Offline);
    }
    void Online(const QByteArray& name, const QByteArray& channel)
    {
        std::lock_guard lock(mutex);
        replies[name] =
            "1018 INFO \"" + name + " is using Warcraft III in the channel " + channel + ".\"";
    }
    bool IsOnline(const QByteArray& name) const
    {
        const int row = program->Roster().FindEntry(name);
        return row >= 0 && program->Roster().At(row).presence == TPresence::Online;
    }
    // The login and its first pass, with every reply in: lastUser online, if one is named.
    void LogIn(const QByteArray& lastUser = {})
    {
        program->Gateway().Start();
        ASSERT_TRUE(
            SpinUntil([&] { return PassDone(0) && (lastUser.isEmpty() || IsOnline(lastUser)); }));
    }
    // One more poll pass, with every reply in; lastUser comes online by it.
    void Pass(const QByteArray& lastUser)
    {
        program->Gateway().PollPass();
        ASSERT_TRUE(SpinUntil([&] { return PassDone(0) && IsOnline(lastUser); }));
    }
    // Every "/whois" of the pass has left, and all but unanswered of them have their reply.
    bool PassDone(int unanswered) const
    {
        return program->Gateway().PollTimerActive() && answers + unanswered == whoisSent;
    }
    // The service has answered every call and shows count notices.
    bool Shown(int count) const
    {
        return SpinUntil(
            [&] { return !program->Notifier()->Busy() && service.Displayed() == count; });
    }
    QList<NotificationService::Notice> CloseAndRead(qsizetype expected)
    {
        service.CloseAll();
        EXPECT_TRUE(SpinUntil([&] { return service.History().size() >= expected; }));
        return service.History();
    }

    const TTimingsGuard timingsGuard;
    const TSettingsGuard settingsGuard;
    NotificationService service;
    QTemporaryDir dir;
    std::mutex mutex;
    std::map<QByteArray, QByteArray> replies; // what "/whois" gets, beside "not logged on"
    QList<QByteArray> late;                   // whose "/whois" gets its echo alone
    int whoisSent = 0;                        // by the program
    int answers = 0;                          // the gateway's answers to them, as received
    LoopbackGateway server;
    RecordingTray tray;
    MessageRecorder messages;
    std::unique_ptr<TProgram> program;
};

} // namespace

// The first pass after a login learns who was there before Vorn came: the tray tells as ever,
// the desktop does not. The users of a later pass come in one notice, the next pass's in one
// of their own.
TEST_F(Notices, APassComesAsOneNoticeAndTheFirstAfterTheLoginAsNone)
{
    LoadOffline({"alice", "bob", "carol", "dave", "erin"});
    Online("alice", "Void");
    LogIn("alice");
    EXPECT_TRUE(tray.tips.contains("VORN: User alice is online")) << "the tray's notice stays";

    Online("bob", "Alpha");
    Online("carol", "Beta");
    Online("dave", "Gamma");
    Pass("dave");
    ASSERT_TRUE(Shown(1)) << "one notice for the pass, replaced as users came";
    QList<NotificationService::Notice> seen = CloseAndRead(1);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].summary, "bob, carol and dave are online");
    EXPECT_EQ(seen[0].body, "bob: channel: Alpha, Warcraft III\n"
                            "carol: channel: Beta, Warcraft III\n"
                            "dave: channel: Gamma, Warcraft III");

    Online("erin", "Delta");
    Pass("erin");
    ASSERT_TRUE(Shown(1));
    seen = CloseAndRead(2);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].summary, "erin is online");
    EXPECT_EQ(seen[1].body, "channel: Delta, Warcraft III");
    for (const NotificationService::Notice& n : seen)
        EXPECT_FALSE(n.summary.contains("alice")) << n.summary.toStdString();
}

// A PvPGN server's news of a logon is news whenever it comes; the logons told between two passes
// share a notice until the next pass ends.
TEST_F(Notices, LogonsToldByTheServerShareANoticeUntilThePassEnds)
{
    LoadOffline({"alice", "bob", "carol"});
    LogIn();
    const auto logon = [this](const QByteArray& name) {
        Online(name, "Void"); // for the "/whois" that the notice sends for the details
        program->Events().ShowWatchNotice("1004 WHISPER " + name + " 0010 \"Watched user " + name +
                                          " has entered PvPGN Realm.\"");
    };
    logon("bob");
    logon("alice");
    ASSERT_TRUE(Shown(1));
    Pass("alice");
    logon("carol");
    ASSERT_TRUE(Shown(2)) << "a notice of its own after the pass";
    const QList<NotificationService::Notice> seen = CloseAndRead(2);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].summary, "bob and alice are online");
    EXPECT_EQ(seen[1].summary, "carol is online");
}

// A gateway slower than the pacing: the last reply of a pass comes after the pass has ended, and
// still joins the pass's notice.
TEST_F(Notices, AReplyAfterItsPassHasEndedJoinsThatPasssNotice)
{
    LoadOffline({"bob", "carol", "dave"});
    LogIn();
    Online("bob", "Alpha");
    Online("carol", "Beta");
    {
        std::lock_guard lock(mutex);
        late.append("dave");
    }
    int daveEchoes = 0;
    QObject::connect(&program->Events(), &TGatewayEvents::lineReceived, &program->Events(),
                     [&](const QByteArray& line) { daveEchoes += line == "/whois dave"; });
    program->Gateway().PollPass();
    ASSERT_TRUE(SpinUntil([&] { return PassDone(1) && daveEchoes == 1; }));
    EXPECT_TRUE(IsOnline("carol"));
    server.SendLine("1018 INFO \"dave is using Warcraft III in the channel Gamma.\"");
    ASSERT_TRUE(SpinUntil([&] { return IsOnline("dave"); }));
    ASSERT_TRUE(Shown(1)) << "one notice for the pass";
    const QList<NotificationService::Notice> seen = CloseAndRead(1);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].summary, "bob, carol and dave are online");
}

TEST_F(Notices, AClickOnAnOnlineNoticeBringsTheMainWindowBack)
{
    LoadOffline({"alice"});
    LogIn();
    TMainForm& form = program->MainForm();
    form.showMinimized();
    ASSERT_TRUE(SpinUntil([&] { return form.isMinimized(); }));

    Online("alice", "Void");
    Pass("alice");
    ASSERT_TRUE(Shown(1));
    service.Click();
    EXPECT_TRUE(SpinUntil(
        [&] { return form.isVisible() && !form.isMinimized() && form.isActiveWindow(); }));
}

// A whisper to the window the person is looking at needs no notice; one to any other does, with
// its text as plain text, and a click on it opens that conversation.
TEST_F(Notices, AWhisperIsNoticedUnlessItsWindowIsActiveAndItsClickOpensTheWindow)
{
    TChatForm* open = program->ChatWindows().Open("friend");
    open->show();
    open->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(open));
    program->Events().ShowWhisper("1004 WHISPER friend 0010 \"seen already\"");
    CurrentSettings().Change([](TSettings& s) { s.Notifications = false; });
    program->Events().ShowWhisper("1004 WHISPER quiet 0010 \"the setting is off\"");
    CurrentSettings().Change([](TSettings& s) { s.Notifications = true; });
    program->Events().ShowWhisper("1004 WHISPER stranger 0010 \"<b>psst</b> & more\"");
    ASSERT_TRUE(Shown(1));

    service.Click();
    TChatForm* w = nullptr;
    EXPECT_TRUE(SpinUntil([&] {
        w = program->ChatWindows().Find("stranger");
        return w != nullptr && w->isVisible() && w->isActiveWindow();
    })) << "the click opens the stranger's window, in front";

    const QList<NotificationService::Notice> seen = CloseAndRead(1);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].summary, "Message from stranger");
    // dunst reads markup: the text reaches it escaped and shows as it was typed.
    EXPECT_EQ(seen[0].body, "&lt;b&gt;psst&lt;/b&gt; &amp; more");
    EXPECT_FALSE(seen[0].message.contains("<b>psst")) << seen[0].message.toStdString();
}

namespace {

// A bus with no notification service on it.
class NoService : public Notices
{
protected:
    NoService() : Notices(false) {}
};

// No bus at all where the program looks for one.
class NoBus : public Notices
{
protected:
    NoBus() : Notices(false) {}
    QString BusAddress() const override
    {
        return QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus-here"));
    }
};

void WhispersGoToTheTrayAlone(TProgram& program, const RecordingTray& tray,
                              const WarningRecorder& log)
{
    program.MainForm().LoadEntry("friend");
    program.MainForm().LoadEntry("mate");
    program.MainForm().hide();
    // Two notices, each of them asked for and refused.
    program.Events().ShowWhisper("1004 WHISPER friend 0010 \"one\"");
    program.Events().ShowWhisper("1004 WHISPER mate 0010 \"two\"");
    EXPECT_TRUE(SpinUntil([&] { return !program.Notifier()->Busy(); }));
    EXPECT_TRUE(tray.tips.contains("VORN: New message from friend"));
    EXPECT_TRUE(tray.tips.contains("VORN: New message from mate"));
    EXPECT_EQ(log.Count("desktop notices are off"), 1) << log.warnings.join('\n').toStdString();
}

} // namespace

TEST_F(NoService, TheTrayNoticeAloneAndOneWarning)
{
    const WarningRecorder log;
    WhispersGoToTheTrayAlone(*program, tray, log);
}

TEST_F(NoBus, TheTrayNoticeAloneAndOneWarning)
{
    const WarningRecorder log;
    EXPECT_FALSE(program->Notifier()->Connected());
    WhispersGoToTheTrayAlone(*program, tray, log);
}
