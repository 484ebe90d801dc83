// The main window's presence handling over the loopback gateway: poll passes, whois replies,
// the online notice, the own presence commands, the settings dialog's reconnection and the exit,
// with shrunk intervals.
#include "app/PresenceLog.h"
#include "app/ui/MainUnit.h"
#include "app/ui/Startup.h"
#include "app/ui/UserListView.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "config/ui/SettingsUnit.h"
#include "gateway/Gateway.h"
#include "images/ui/ImageList.h"
#include "platform/IniFile.h"
#include "platform/Synchronize.h"
#include "platform/ui/Sound.h"
#include "support/ConnectionWork.h"
#include "support/LoopbackGateway.h"
#include "support/Recorders.h"
#include "support/ReservedPort.h"
#include "support/SettingsPrinter.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"
#include "support/WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QNetworkInformation>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

using namespace vorn;
using namespace vorn::test;
using namespace std::chrono_literals;

namespace {

class Presence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTimings t;
        t.pacingScale = 0.01;
        t.pollIntervalMs = pollIntervalMs;
        t.responseTimeoutMs = 5000;
        // Retries after a pause of a few milliseconds: the pauses' growth has a test of its own.
        t.retryFirstMs = 1;
        t.retryMaxMs = 4;
        SetTimings(t);
        TSettings s;
        s.Gateway = "127.0.0.1";
        CurrentSettings().Assign(s);
        program =
            MakeTestProgram(dir.path(), &tray, gatewayPort != 0 ? gatewayPort : server.Port());
        form = &program->MainForm();
        ASSERT_TRUE(program->Create());
    }
    void TearDown() override
    {
        program.reset();
        form = nullptr;
    }

    // Answers every "/whois name" with its echo and the reply set for that name, and "/away"
    // and "/dnd" with their echo and the notice that turns the mode on or off.
    void AnswerWhois()
    {
        server.SetScript([this](const QByteArray& line) -> QList<QByteArray> {
            std::lock_guard lock(mutex_);
            if (line == login) {
                away_ = dnd_ = false;
                return {"2010 NAME tester"};
            }
            if (!line.startsWith('/'))
                return {};
            QList<QByteArray> out{line};
            if (line.startsWith("/whois ") && replies_.count(line.mid(7)))
                out.append(replies_[line.mid(7)]);
            if (line == "/away")
                out.append((away_ = !away_) ? "1018 INFO \"You are now marked as being away.\""
                                            : "1018 INFO \"You are no longer marked as away.\"");
            if (line == "/dnd")
                out.append((dnd_ = !dnd_) ? "1018 INFO \"Do Not Disturb mode engaged.\""
                                          : "1018 INFO \"Do Not Disturb mode cancelled.\"");
            return out;
        });
    }
    void Reply(const QByteArray& name, const QByteArray& text)
    {
        std::lock_guard lock(mutex_);
        replies_[name] = text;
    }
    int WhoisSent(const QByteArray& name) const
    {
        int n = 0;
        for (const QByteArray& l : server.LineTexts())
            n += l == "/whois " + name;
        return n;
    }

    QToolButton* StatusButton() const
    {
        return form->findChild<QToolButton*>(QStringLiteral("StatusButton"));
    }
    // Commands the program sent on one connection, login lines left out.
    QList<QByteArray> Commands(int connection) const
    {
        QList<QByteArray> out;
        for (const LoopbackGateway::Line& l : server.Lines())
            if (l.connection == connection && l.text.startsWith('/'))
                out.append(l.text);
        return out;
    }
    // Nothing is known of anyone: every entry is as a new one, in the list and in its tip.
    void ExpectEveryoneUnknown(const char* what)
    {
        const TRosterModel& roster = form->Roster();
        const QAbstractItemModel* shown = form->UserList()->model();
        for (int i = 0; i < roster.Count(); ++i) {
            const TRosterEntry& e = roster.At(i);
            EXPECT_EQ(shown->index(i, 0).data(TRosterModel::ImageIndexRole).toInt(), kImgUnknown)
                << what << ": " << e.name.constData();
            EXPECT_EQ(UserListInfoTip(e), "* unknown") << what << ": " << e.name.constData();
        }
    }

    QString Ini() const { return dir.filePath(QStringLiteral("Vorn.ini")); }
    // Opens the settings dialog as the Settings command does and runs act on it once it is in
    // its modal loop; act leaves the loop.
    void InSettingsDialog(std::function<void(TSettingsForm&)> act)
    {
        vorn::test::WhenModal(std::move(act));
        form->findChild<QAction*>(QStringLiteral("SettingsButton"))->trigger();
    }

    // Logs in as john with the password the gateway's script expects.
    void UseAccount()
    {
        CurrentSettings().Change([](TSettings& s) {
            s.Anonymous = false;
            s.User = "john";
            s.Password = "pw";
        });
        login = "pw";
    }

    const TTimingsGuard timingsGuard;
    const TSettingsGuard settingsGuard;
    QList<QString> sounds;
    const THandlerGuard<SoundHandler> soundHandler{
        SetSoundHandler, [this](const QString& path, bool) { sounds.append(path); }};
    int pollIntervalMs = 200; // read by SetUp
    quint16 gatewayPort = 0;  // read by SetUp; 0 for the loopback gateway's
    QTemporaryDir dir;
    // What the gateway's script reads, declared before the server: the server's thread runs the
    // script until the server is destroyed, which is then before these are.
    QByteArray login = "anonymous";
    std::mutex mutex_;
    std::map<QByteArray, QByteArray> replies_;
    bool away_ = false;
    bool dnd_ = false;
    LoopbackGateway server;
    RecordingTray tray;
    MessageRecorder messages;
    std::unique_ptr<TProgram> program;
    TMainForm* form = nullptr;
};

// One poll pass after each login and none for a long time after, so that once it is answered
// nothing moves but what the test sends.
class QuietPresence : public Presence
{
protected:
    QuietPresence() { pollIntervalMs = 100000; }
};

// Nothing listens where the main window connects.
class NoGateway : public Presence
{
protected:
    NoGateway() { gatewayPort = refusing.port(); }
    const ReservedPort refusing;
    // The main window has gone in TearDown by the time this lets steps run again.
    const TShutdownGuard shutdown;
};

// Runs step on this thread. A step that never returns cannot be given up by the thread that runs
// it: a watch thread reports it by name and ends the process, which ctest's timeout would not.
void ReturnsWithin(std::chrono::milliseconds guard, const char* what,
                   const std::function<void()>& step)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    std::thread watch([&] {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, guard, [&] { return returned; })) {
            std::fprintf(stderr, "FAILED: %s has not returned after %lld ms\n", what,
                         static_cast<long long>(guard.count()));
            std::abort();
        }
    });
    step();
    {
        std::lock_guard lock(mutex);
        returned = true;
    }
    changed.notify_all();
    watch.join();
}

} // namespace

TEST_F(Presence, PollPassRepliesSetTheRosterAndOnlyOfflineToOnlineIsAnnounced)
{
    for (const char* n : {"alice", "bob", "carol"})
        form->LoadEntry(n);
    // What an earlier pass left: the offline reply clears program and messages; the away one
    // keeps place and program and clears the other message.
    TRosterModel& roster = form->Roster();
    roster.SetProgram(1, "Diablo");
    roster.SetDndMessage(1, "not now");
    roster.SetPlace(2, "channel: Old");
    roster.SetProgram(2, "Starcraft");
    roster.SetDndMessage(2, "busy");
    Reply("alice", "1018 INFO \"alice is using Warcraft III in the channel Void.\"");
    Reply("bob", "1019 ERROR \"That user is not logged on.\"");
    Reply("carol", "1018 INFO \"carol is away (lunch)\"");
    AnswerWhois();
    form->Gateway().Start();

    ASSERT_TRUE(SpinUntil([&] { return roster.At(2).presence == TPresence::Away; }));
    EXPECT_EQ(roster.At(0).presence, TPresence::Online);
    EXPECT_EQ(roster.At(0).place, "channel: Void");
    EXPECT_EQ(roster.At(0).program, "Warcraft III");
    EXPECT_EQ(roster.At(1).presence, TPresence::Offline);
    EXPECT_EQ(roster.At(1).place, "offline");
    EXPECT_EQ(roster.At(1).program, "");
    EXPECT_EQ(roster.At(1).dndMessage, "");
    EXPECT_EQ(roster.At(2).awayMessage, "lunch");
    EXPECT_EQ(roster.At(2).place, "channel: Old");
    EXPECT_EQ(roster.At(2).program, "Starcraft");
    EXPECT_EQ(roster.At(2).dndMessage, "");
    EXPECT_TRUE(sounds.isEmpty()) << "unknown to online is silent";
    for (const QString& tip : tray.tips)
        EXPECT_FALSE(tip.endsWith(QStringLiteral(" is online")))
            << "and posts no notice: " << tip.toStdString();

    // Bob comes online by the next pass.
    Reply("bob", "1018 INFO \"bob is using Starcraft in a private game.\"");
    ASSERT_TRUE(SpinUntil([&] { return roster.At(1).presence == TPresence::Online; }));
    ASSERT_TRUE(SpinUntil([&] { return WhoisSent("bob") >= 3; })) << "a third pass";
    EXPECT_EQ(sounds, QList<QString>{"sounds/online.wav"});
    EXPECT_EQ(tray.tips.count("VORN: User bob is online"), 1);
    EXPECT_EQ(roster.At(1).place, "private game");
}

// The program hears the machine wake and the network come back: the connection is made anew
// at once, with its login and poll, whatever its timers say.
TEST_F(Presence, AWakeOrTheNetworksReturnLogsInAnewAtOnce)
{
    form->LoadEntry("alice");
    form->Gateway().Start();
    ASSERT_TRUE(SpinUntil([&] { return server.ClientConnected(); }));
    server.SendLine("2010 NAME tester");
    ASSERT_TRUE(SpinUntil([&] { return form->Gateway().Login().IsLoggedIn(); }));
    program->WakeWatcher()->PrepareForSleep(false);
    ASSERT_TRUE(SpinUntil([&] { return server.Connections() >= 2; }));
    server.SendLine("2010 NAME tester");
    ASSERT_TRUE(SpinUntil([&] { return form->Gateway().Login().IsLoggedIn(); }));
    using R = QNetworkInformation::Reachability;
    program->WakeWatcher()->ReachabilityChanged(int(R::Disconnected));
    program->WakeWatcher()->ReachabilityChanged(int(R::Online));
    ASSERT_TRUE(SpinUntil([&] { return server.Connections() >= 3; }));
}

// Poll passes that find the same write nothing; the place is kept byte for byte, whatever the
// gateway put in it; the exit ends every session.
TEST_F(Presence, ThePresenceLogHoldsOnlyChangesAndTheExitEndsEverySession)
{
    for (const char* n : {"alice", "bob"})
        form->LoadEntry(n);
    Reply("alice", "1018 INFO \"alice is using Warcraft III in the channel Cl%20b \xe9 \"x\".\"");
    Reply("bob", "1019 ERROR \"That user is not logged on.\"");
    AnswerWhois();
    form->Gateway().Start();
    TRosterModel& roster = form->Roster();
    ASSERT_TRUE(SpinUntil([&] { return WhoisSent("bob") >= 3; })) << "three passes";
    Reply("alice", "1018 INFO \"alice is away (lunch)\"");
    ASSERT_TRUE(SpinUntil([&] { return roster.At(0).presence == TPresence::Away; }));
    const int passes = WhoisSent("bob");
    ASSERT_TRUE(SpinUntil([&] { return WhoisSent("bob") >= passes + 2; }));
    program.reset();
    form = nullptr;

    const TPresenceLoad log = LoadPresenceLog(dir.filePath(QStringLiteral("presence.log")));
    EXPECT_EQ(log.skipped, 0);
    const QByteArray place = "channel: Cl%20b \xe9 \"x\"";
    const auto states = [&](const QByteArray& name) {
        QList<std::pair<TPresence, QByteArray>> out;
        for (const TPresenceChange& c : log.store.ChangesOf(name))
            out.append({c.presence, c.place});
        return out;
    };
    EXPECT_EQ(states("alice"),
              (QList<std::pair<TPresence, QByteArray>>{
                  {TPresence::Online, place}, {TPresence::Away, place}, {TPresence::Unknown, ""}}));
    EXPECT_EQ(states("bob"), (QList<std::pair<TPresence, QByteArray>>{{TPresence::Offline, ""},
                                                                      {TPresence::Unknown, ""}}));
}

TEST_F(Presence, AwayWhileOfflineConnectsAndLeavesAfterTheJoinBeforeThePoll)
{
    UseAccount();
    form->LoadEntry("alice");
    AnswerWhois();
    form->Login().Set(LoginState::Offline);
    form->AwayButtonClick();
    ASSERT_TRUE(SpinUntil([&] { return WhoisSent("alice") >= 1; }));
    QList<QByteArray> commands;
    for (const QByteArray& l : server.LineTexts())
        if (l.startsWith('/'))
            commands.append(l);
    ASSERT_GE(commands.size(), 3);
    EXPECT_EQ(commands.mid(0, 3), (QList<QByteArray>{"/join The Void", "/away", "/whois alice"}));
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(Presence, OfflineFromEachPresenceForgetsEveryoneAndOnlineOrDndLogsInAgain)
{
    UseAccount();
    for (const char* n : {"alice", "bob", "carol", "dave"})
        form->LoadEntry(n);
    Reply("alice", "1018 INFO \"alice is using Warcraft III in the channel Void.\"");
    Reply("bob", "1018 INFO \"bob is away (lunch)\"");
    Reply("carol", "1018 INFO \"carol is refusing messages (busy)\"");
    AnswerWhois();
    TRosterModel& roster = form->Roster();
    auto everyoneKnown = [&] {
        return roster.At(0).program == "Warcraft III" && roster.At(1).awayMessage == "lunch" &&
               roster.At(2).dndMessage == "busy";
    };
    const QList<QByteArray> poll{"/whois alice", "/whois bob", "/whois carol", "/whois dave"};
    const QList<QByteArray> join{"/join The Void"};

    // Each row goes offline from the presence the rows before left (taking one first when
    // asked), then connects again with a command from the status menu.
    struct Row
    {
        const char* what;
        void (TMainForm::*take)(); // the own presence to take before going offline, or none
        const char* from;          // the status that Offline is pressed in
        void (TMainForm::*command)();
        const char* to;             // the status after the new login
        QList<QByteArray> commands; // the first commands of the new connection
    };
    const Row rows[] = {
        {"online, then DND", nullptr, "Online", &TMainForm::DNDButtonClick, "DND",
         join + QList<QByteArray>{"/dnd"} + poll},
        {"dnd, then Online", nullptr, "DND", &TMainForm::OnlineButtonClick, "Online", join + poll},
        {"away, then Online", &TMainForm::AwayButtonClick, "Away", &TMainForm::OnlineButtonClick,
         "Online", join + poll},
    };
    form->Gateway().Start();
    for (const Row& row : rows) {
        if (row.take)
            std::invoke(row.take, form);
        ASSERT_TRUE(SpinUntil([&] { return StatusButton()->text() == row.from; })) << row.what;
        ASSERT_TRUE(SpinUntil(everyoneKnown)) << row.what;
        roster.SetPresence(3, TPresence::NewMessage); // a whisper from dave, unread
        const int connection = server.Connections();
        const qsizetype tips = tray.tips.size();

        form->OfflineButtonClick();
        EXPECT_EQ(form->Login().Get(), LoginState::Offline) << row.what;
        EXPECT_EQ(StatusButton()->text(), "Offline") << row.what;
        EXPECT_EQ(form->CommandQueue().Count(), 0)
            << row.what << ": not even the presence to take again at the next login";
        EXPECT_FALSE(form->Gateway().PollTimerActive()) << row.what;
        EXPECT_FALSE(form->Gateway().ResponseTimerActive()) << row.what;
        ExpectEveryoneUnknown(row.what);
        EXPECT_TRUE(server.WaitForDisconnect(kGenerousGuard)) << row.what;

        std::invoke(row.command, form);
        ASSERT_TRUE(SpinUntil([&] { return StatusButton()->text() == row.to; })) << row.what;
        EXPECT_EQ(server.Connections(), connection + 1) << row.what;
        EXPECT_EQ(server.Received(connection + 1).left(13), "c\r\njohn\r\npw\r\n") << row.what;
        const qsizetype n = row.commands.size();
        ASSERT_TRUE(SpinUntil([&] { return Commands(connection + 1).size() >= n; })) << row.what;
        EXPECT_EQ(Commands(connection + 1).mid(0, n), row.commands) << row.what;
        QList<QString> shown{"VORN: Offline", "VORN: Connecting...", "VORN: Online"};
        if (QByteArray(row.to) != "Online")
            shown.append(QStringLiteral("VORN: ") + QLatin1String(row.to));
        EXPECT_EQ(tray.tips.mid(tips), shown) << row.what;
    }
}

TEST_F(QuietPresence, ALineReadJustBeforeOfflineIsNotHandledAfterIt)
{
    form->LoadEntry("alice");
    Reply("alice", "1018 INFO \"alice is using Warcraft III in the channel Void.\"");
    AnswerWhois();
    QList<QByteArray> logged;
    const QObject receiver; // goes before logged does
    QObject::connect(&program->Events(), &TGatewayEvents::lineReceived, &receiver,
                     [&](const QByteArray& line) { logged.append(line); });
    struct Row
    {
        const char* what;
        QByteArray context; // the echo the line is meant for
        QByteArray line;
    };
    const Row rows[] = {
        {"a whois reply", "/whois alice", "1018 INFO \"alice is away (brb)\""},
        {"the away notice", "/away", "1018 INFO \"You are now marked as being away.\""},
    };
    form->Gateway().Start();
    for (const Row& row : rows) {
        if (&row != rows)
            form->OnlineButtonClick(); // after the row before went offline
        ASSERT_TRUE(SpinUntil([&] {
            return StatusButton()->text() == "Online" &&
                   form->Roster().At(0).presence == TPresence::Online &&
                   form->Gateway().PollTimerActive();
        })) << row.what;
        server.SendLine(row.context);
        ASSERT_TRUE(SpinUntil([&] { return !logged.isEmpty() && logged.last() == row.context; }))
            << row.what;

        // The receive worker has read the line and waits for the window thread, which is
        // busy with the person's Offline.
        server.SendLine(row.line);
        ASSERT_TRUE(WaitUntil([] { return PendingStepsForTests() == 1; })) << row.what;
        form->OfflineButtonClick();
        ASSERT_TRUE(SpinUntil([] { return PendingStepsForTests() == 0; })) << row.what;

        EXPECT_EQ(form->Login().Get(), LoginState::Offline) << row.what;
        EXPECT_EQ(StatusButton()->text(), "Offline") << row.what;
        ExpectEveryoneUnknown(row.what);
    }
}

TEST_F(NoGateway, ExitDuringForcedRetriesEndsThemAndJoinsTheWorkersWithoutAMessage)
{
    CurrentSettings().Change([](TSettings& s) { s.Force = true; });
    form->LoadEntry("alice");
    form->Gateway().Start();
    ASSERT_TRUE(SpinUntil([&] { return tray.tips.count("VORN: Connecting...") >= 20; }))
        << "attempts follow each other";

    form->Exit();
    ASSERT_TRUE(form->Closed());
    EXPECT_EQ(tray.removes, 1);
    // A retry loop still going would show its next attempt before its work is done.
    ASSERT_TRUE(ConnectionWorkSettles(form->Gateway()));
    EXPECT_FALSE(tray.unshownTips.contains("VORN: Connecting..."))
        << tray.unshownTips.size() << " status changes after the exit";
    EXPECT_EQ(StatusButton()->text().toStdString(), "Offline");
    EXPECT_EQ(form->Login().Get(), LoginState::Offline);
    EXPECT_TRUE(messages.messages.isEmpty());

    // The rest of the program's end: nothing handed over runs any more, and the main window goes
    // with its workers.
    BeginShutdown();
    ReturnsWithin(kGenerousGuard, "destroying the main window, which joins the gateway's workers",
                  [&] {
                      program.reset();
                      form = nullptr;
                  });
}

TEST_F(Presence, SettingsOkWhileConnectedLogsInOnceWithTheNewSettingsAndOfflineOnlyStores)
{
    TSettings stored; // as a previous run left Vorn.ini: anonymous, the loopback gateway
    stored.Gateway = "127.0.0.1";
    {
        TIniFile ini(Ini());
        WriteSettings(ini, stored);
    }
    // Nothing follows a login's reply, so it is the last line of its connection.
    server.SetScript([](const QByteArray& line) -> QList<QByteArray> {
        if (line == "anonymous")
            return {"2010 NAME Anonymous"};
        if (line == "secret")
            return {"2010 NAME john"};
        return line.startsWith('/') ? QList<QByteArray>{line} : QList<QByteArray>{};
    });
    // Start-up's settings load and the dialog made when first opened, wired as the program does.
    const TSettingsHooks hooks = MainFormSettingsHooks(*form);
    ASSERT_TRUE(LoadSettingsWithoutDialog(Ini(), hooks));
    std::unique_ptr<TSettingsForm> settings;
    form->SetSettingsForm([&] {
        settings = std::make_unique<TSettingsForm>(Ini(), hooks, CurrentSettings().Snapshot());
        return settings.get();
    });
    ASSERT_TRUE(SpinUntil([&] { return StatusButton()->text() == "Online"; }));
    EXPECT_EQ(server.Received(1), "c\r\nanonymous\r\n");

    struct Row
    {
        const char* what;
        std::function<void(TSettingsForm&)> edit;
        std::function<void(TSettings&)> stores;
        QByteArray sent; // everything the new connection carries
    };
    const Row rows[] = {
        // The gateway greets the new login with the line the old connection ended on.
        {"another name for the gateway's host, anonymous still",
         [](TSettingsForm& f) {
             f.findChild<QComboBox*>(QStringLiteral("GatewayEdit"))
                 ->setEditText(QStringLiteral("localhost"));
         },
         [](TSettings& s) { s.Gateway = "localhost"; }, "c\r\nanonymous\r\n"},
        {"an account",
         [](TSettingsForm& f) {
             f.findChild<QCheckBox*>(QStringLiteral("AnonymousCheck"))->click();
             f.findChild<QLineEdit*>(QStringLiteral("UserEdit"))->setText(QStringLiteral("john"));
             f.findChild<QLineEdit*>(QStringLiteral("PasswordEdit"))
                 ->setText(QStringLiteral("secret"));
         },
         [](TSettings& s) {
             s.Anonymous = false;
             s.User = "john";
             s.Password = "secret";
         },
         "c\r\njohn\r\nsecret\r\n/join The Void\r\n"},
    };
    for (const Row& row : rows) {
        const int old = server.Connections();
        InSettingsDialog([&](TSettingsForm& f) {
            row.edit(f);
            f.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        });
        row.stores(stored);
        EXPECT_EQ(ReadSettings(TIniFile(Ini())), stored) << row.what;
        ASSERT_TRUE(SpinUntil([&] {
            return server.Connections() > old && StatusButton()->text() == "Online";
        })) << row.what
            << ": status " << StatusButton()->text().toStdString();
        EXPECT_TRUE(server.EndedByClient(old)) << row.what << ": the old connection closed";
        ASSERT_TRUE(SpinUntil([&] { return server.Received(old + 1).size() >= row.sent.size(); }))
            << row.what;
        // A second reconnection would be under way or done by now, its connection accepted.
        ASSERT_TRUE(ConnectionWorkSettles(form->Gateway())) << row.what;
        ASSERT_TRUE(server.WaitUntilNoConnectionPending(kGenerousGuard)) << row.what;
        EXPECT_EQ(server.Received(old + 1), row.sent) << row.what;
        EXPECT_EQ(server.Connections(), old + 1) << row.what;
    }

    form->OfflineButtonClick();
    ASSERT_TRUE(server.WaitForDisconnect(kGenerousGuard));
    InSettingsDialog([](TSettingsForm& f) {
        f.findChild<QLineEdit*>(QStringLiteral("UserEdit"))->setText(QStringLiteral("jane"));
        f.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    stored.User = "jane";
    EXPECT_EQ(ReadSettings(TIniFile(Ini())), stored);
    ASSERT_TRUE(ConnectionWorkSettles(form->Gateway()));
    ASSERT_TRUE(server.WaitUntilNoConnectionPending(kGenerousGuard));
    EXPECT_EQ(server.Connections(), 3) << "offline, OK connects nothing";
    EXPECT_EQ(form->Login().Get(), LoginState::Offline);
    EXPECT_EQ(StatusButton()->text().toStdString(), "Offline");
    EXPECT_TRUE(messages.messages.isEmpty());
}
