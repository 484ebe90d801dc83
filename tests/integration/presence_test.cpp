// The main window's presence handling over the loopback gateway: poll passes, whois replies,
// the online notice and the own presence commands, with shrunk intervals.
#include "app/ui/MainUnit.h"
#include "config/Settings.h"
#include "gateway/Gateway.h"
#include "platform/Timing.h"
#include "platform/ui/Sound.h"
#include "support/LoopbackGateway.h"
#include "support/Recorders.h"
#include "support/SpinUntil.h"
#include "support/TestMainForm.h"

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>

using namespace vorn;
using namespace vorn::test;

namespace {

class Presence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTimings t;
        t.pacingScale = 0.01;
        t.pollIntervalMs = 200;
        t.responseTimeoutMs = 5000;
        SetTimings(t);
        TSettings s;
        s.Gateway = "127.0.0.1";
        CurrentSettings().Assign(s);
        previousSound_ =
            SetSoundHandler([this](const QString& path, bool) { sounds.append(path); });
        form = std::make_unique<TMainForm>(TestMainFormOptions(dir.path(), &tray, server.Port()));
        ASSERT_TRUE(form->FormCreate());
    }
    void TearDown() override
    {
        form.reset();
        SetSoundHandler(previousSound_);
        SetTimings(TTimings{});
        CurrentSettings().Assign(TSettings{});
    }

    // Answers every "/whois name" with its echo and the reply set for that name.
    void AnswerWhois()
    {
        server.SetScript([this](const QByteArray& line) -> QList<QByteArray> {
            if (line == login)
                return {"2010 NAME tester"};
            if (!line.startsWith('/'))
                return {};
            QList<QByteArray> out{line};
            std::lock_guard lock(mutex_);
            if (line.startsWith("/whois ") && replies_.count(line.mid(7)))
                out.append(replies_[line.mid(7)]);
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

    QTemporaryDir dir;
    LoopbackGateway server;
    RecordingTray tray;
    MessageRecorder messages;
    std::unique_ptr<TMainForm> form;
    QList<QString> sounds;
    QByteArray login = "anonymous";

private:
    SoundHandler previousSound_;
    std::mutex mutex_;
    std::map<QByteArray, QByteArray> replies_;
};

} // namespace

TEST_F(Presence, PollPassRepliesSetTheRosterAndOnlyOfflineToOnlineIsAnnounced)
{
    for (const char* n : {"alice", "bob", "carol"})
        form->LoadEntry(n);
    Reply("alice", "1018 INFO \"alice is using Warcraft III in the channel Void.\"");
    Reply("bob", "1019 ERROR \"That user is not logged on.\"");
    Reply("carol", "1018 INFO \"carol is away (lunch)\"");
    AnswerWhois();
    form->Gateway().Start();

    TRosterModel& roster = form->Roster();
    ASSERT_TRUE(SpinUntil([&] { return roster.At(2).icon == kPresenceAway; }));
    EXPECT_EQ(roster.At(0).icon, kPresenceOnline);
    EXPECT_EQ(roster.At(0).place, "channel: Void");
    EXPECT_EQ(roster.At(0).program, "Warcraft III");
    EXPECT_EQ(roster.At(1).icon, kPresenceOffline);
    EXPECT_EQ(roster.At(1).place, "offline");
    EXPECT_EQ(roster.At(2).awayMessage, "lunch");
    EXPECT_TRUE(sounds.isEmpty()) << "unknown to online is silent";
    for (const QString& tip : tray.tips)
        EXPECT_FALSE(tip.endsWith(QStringLiteral(" is online")))
            << "and posts no notice: " << tip.toStdString();

    // Bob comes online by the next pass.
    Reply("bob", "1018 INFO \"bob is using Starcraft in a private game.\"");
    ASSERT_TRUE(SpinUntil([&] { return roster.At(1).icon == kPresenceOnline; }));
    ASSERT_TRUE(SpinUntil([&] { return WhoisSent("bob") >= 3; })) << "a third pass";
    EXPECT_EQ(sounds, QList<QString>{"sounds/online.wav"});
    EXPECT_EQ(tray.tips.count("VORN: User bob is online"), 1);
    EXPECT_EQ(roster.At(1).place, "private game");
}

TEST_F(Presence, AwayWhileOfflineConnectsAndLeavesAfterTheJoinBeforeThePoll)
{
    CurrentSettings().Change([](TSettings& s) {
        s.Anonymous = false;
        s.User = "john";
        s.Password = "pw";
    });
    login = "pw";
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
