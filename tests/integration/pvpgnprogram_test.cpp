// The program against a real PvPGN server: the composition root with its real gateway, roster,
// chat and statistics windows, logged in to a bnetd of its own with the PvPGN dialect, while
// chat-class users of the test play the others.
#include "app/Roster.h"
#include "app/ui/MainUnit.h"
#include "app/ui/StatsWindows.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "conversations/HistoryLog.h"
#include "conversations/ui/ChatUnit.h"
#include "conversations/ui/ChatWindows.h"
#include "gateway/Gateway.h"
#include "replies/ui/StatsUnit.h"
#include "support/PvpgnServer.h"
#include "support/PvpgnUser.h"
#include "support/Recorders.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using namespace vorn::test;
using namespace std::chrono_literals;

namespace {

using Accounts = QList<TPvpgnAccount>;
using Settings = QList<QPair<QByteArray, QByteArray>>;

constexpr auto kPatience = 30s;

#define START_OR_FAIL(server)                                                                      \
    do {                                                                                           \
        QString error_;                                                                            \
        ASSERT_TRUE((server).Start(&error_)) << error_.toStdString();                              \
    } while (false)

#define LOGIN_OR_FAIL(user, name, password)                                                        \
    do {                                                                                           \
        QString why_;                                                                              \
        ASSERT_TRUE((user).Login(name, password, &why_)) << name << ": " << why_.toStdString();    \
    } while (false)

auto Equals(QByteArray expected)
{
    return [expected = std::move(expected)](const QByteArray& line) { return line == expected; };
}

// A whisper from user with this text, whatever the flags the server gives the sender.
auto WhisperFrom(QByteArray user, QByteArray text)
{
    return [user = "1004 WHISPER " + user + ' ', text = " \"" + text + '"'](const QByteArray& l) {
        return l.startsWith(user) && l.endsWith(text);
    };
}

// The test's thread is the window thread: it must go on running the program while it waits for
// what a user of the test receives.
bool Arrives(TPvpgnUser& user, const std::function<bool(const QByteArray&)>& match)
{
    return SpinUntil([&] { return user.WaitForLine(match, 0ms).has_value(); }, kPatience);
}

class PvpgnProgram : public ::testing::Test
{
protected:
    // The server's flood quota is off unless a test keeps it: the pacing runs at a fiftieth of
    // real time here, which a real quota would refuse.
    void Serve(Settings settings = {{"quota", "no"}}, int floodWindowMs = 20)
    {
        TTimings t;
        t.pacingScale = 0.02;
        t.pollIntervalMs = 100000; // one pass per login: what changes later is pushed
        t.responseTimeoutMs = 10000;
        t.floodWindowMs = floodWindowMs;
        SetTimings(t);
        server = std::make_unique<TPvpgnServer>(Accounts{{"me", "pw"},
                                                         {"bob", "bobpw"},
                                                         {"carol", "carolpw"},
                                                         {"dave", "davepw"},
                                                         {"erin", "erinpw"},
                                                         {"nobot", "pw", false}},
                                                std::move(settings));
        START_OR_FAIL(*server);
        TSettings s;
        s.Gateway = server->Address();
        s.Dialect = TDialect::Pvpgn;
        s.Anonymous = false;
        s.User = "me";
        s.Password = "pw";
        s.Sounds = false;
        CurrentSettings().Assign(s);
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("history")));
        program = MakeTestProgram(dir.path(), &tray, kGatewayPort);
        ASSERT_TRUE(program->Create());
    }
    void LogIn()
    {
        program->Gateway().Start();
        ASSERT_TRUE(SpinUntil(
            [&] { return program->Gateway().Login().Get() == LoginState::Online; }, kPatience))
            << server->Log().toStdString();
    }
    // Every roster entry known, and the queue empty: the watch list and the poll pass are done.
    bool Settled() const
    {
        const TRosterModel& r = program->Roster();
        for (int i = 0; i < r.Count(); ++i)
            if (r.At(i).presence == TPresence::Unknown)
                return false;
        return program->Gateway().Queue().Count() == 0;
    }
    const TRosterEntry& Entry(const QByteArray& name) const
    {
        return program->Roster().At(program->Roster().FindEntry(name));
    }
    TPresence PresenceOf(const QByteArray& name) const { return Entry(name).presence; }
    QString MemoText(TChatForm* w) const { return w->ChatMemo()->document()->toPlainText(); }

    const TTimingsGuard timingsGuard;
    const TSettingsGuard settingsGuard;
    QTemporaryDir dir;
    RecordingTray tray;
    MessageRecorder messages;
    std::unique_ptr<TPvpgnServer> server;
    std::unique_ptr<TProgram> program;
};

} // namespace

// What the poll pass finds of each kind of user, in the server's own words.
TEST_F(PvpgnProgram, TheRosterShowsOnlineAwayDndOfflineAndUnknownUsers)
{
    Serve();
    TPvpgnUser bob(server->Address()), carol(server->Address()), dave(server->Address());
    LOGIN_OR_FAIL(bob, "bob", "bobpw");
    LOGIN_OR_FAIL(carol, "carol", "carolpw");
    LOGIN_OR_FAIL(dave, "dave", "davepw");
    carol.Send("/away lunch break");
    dave.Send("/dnd busy now");
    ASSERT_TRUE(carol.WaitForLine(Equals("1018 INFO \"You are now marked as being away.\"")));
    ASSERT_TRUE(dave.WaitForLine(Equals("1018 INFO \"Do Not Disturb mode engaged.\"")));
    for (const char* name : {"bob", "carol", "dave", "erin", "zed"})
        program->MainForm().LoadEntry(name);
    LogIn();
    ASSERT_TRUE(SpinUntil([&] { return Settled(); }, kPatience));

    EXPECT_EQ(Entry("bob").presence, TPresence::Online);
    EXPECT_EQ(Entry("bob").place, "channel: Chat");
    EXPECT_EQ(Entry("bob").program, "Chat");
    EXPECT_EQ(Entry("carol").presence, TPresence::Away);
    EXPECT_EQ(Entry("carol").awayMessage, "lunch break");
    EXPECT_EQ(Entry("dave").presence, TPresence::Dnd);
    EXPECT_EQ(Entry("dave").dndMessage, "busy now");
    EXPECT_EQ(Entry("erin").presence, TPresence::Offline) << "an account not logged in";
    EXPECT_EQ(Entry("zed").presence, TPresence::Offline) << "no such account";
    EXPECT_TRUE(messages.messages.isEmpty());
}

// A watched user's login and logout reach the roster without a poll pass, and are no
// conversation: no chat window, no new-message mark, no history log.
TEST_F(PvpgnProgram, TheWatchListPushesALoginAndALogout)
{
    Serve();
    program->MainForm().LoadEntry("Erin"); // the server's letter case differs
    LogIn();
    ASSERT_TRUE(SpinUntil([&] { return Settled(); }, kPatience));
    ASSERT_EQ(PresenceOf("erin"), TPresence::Offline);

    {
        TPvpgnUser erin(server->Address());
        LOGIN_OR_FAIL(erin, "erin", "erinpw");
        ASSERT_TRUE(SpinUntil([&] { return PresenceOf("erin") == TPresence::Online; }, kPatience));
        EXPECT_TRUE(tray.tips.contains(QStringLiteral("VORN: User Erin is online")));
        // The details follow from the "/whois" the notice put at the head.
        ASSERT_TRUE(SpinUntil([&] { return Entry("erin").place == "channel: Chat"; }, kPatience));
        erin.Close();
    }
    ASSERT_TRUE(SpinUntil([&] { return PresenceOf("erin") == TPresence::Offline; }, kPatience));
    EXPECT_EQ(Entry("erin").place, "offline");
    EXPECT_TRUE(program->ChatWindows().Windows().isEmpty());
    EXPECT_FALSE(QFile::exists(HistoryFilePath(dir.filePath(QStringLiteral("history")), "erin")));
}

TEST_F(PvpgnProgram, OwnAwayAndDoNotDisturbGoOnAndOff)
{
    Serve();
    LogIn();
    TMainForm& form = program->MainForm();
    const auto stateIs = [&](LoginState s) {
        return SpinUntil([&] { return program->Gateway().Login().Get() == s; }, kPatience);
    };
    form.AwayButtonClick();
    ASSERT_TRUE(stateIs(LoginState::Away));
    form.OnlineButtonClick();
    ASSERT_TRUE(stateIs(LoginState::Online));
    form.DNDButtonClick();
    ASSERT_TRUE(stateIs(LoginState::Dnd));
    form.OnlineButtonClick(); // "Do Not Disturb mode canceled."
    ASSERT_TRUE(stateIs(LoginState::Online));
    EXPECT_TRUE(messages.messages.isEmpty());
}

// Whispers both ways go through the chat window and into the history log; one to an offline
// user and one to a user in do-not-disturb mode say in the window that they were not delivered,
// and their text is back in the input box.
TEST_F(PvpgnProgram, WhispersBothWaysAndTheOnesThatWereNotDelivered)
{
    Serve();
    TPvpgnUser bob(server->Address()), dave(server->Address());
    LOGIN_OR_FAIL(bob, "bob", "bobpw");
    LOGIN_OR_FAIL(dave, "dave", "davepw");
    dave.Send("/dnd busy now");
    ASSERT_TRUE(dave.WaitForLine(Equals("1018 INFO \"Do Not Disturb mode engaged.\"")));
    // On the roster, so that his whisper's conversation waits for the Chat command: none of
    // the windows here is painted, which would start Qt's thread pool under the thread
    // sanitizer.
    program->MainForm().LoadEntry("bob");
    LogIn();

    bob.Send("/w me hello there");
    ASSERT_TRUE(
        SpinUntil([&] { return program->ChatWindows().Waiting("bob") != nullptr; }, kPatience));
    TChatForm* bobWindow = program->ChatWindows().Open("bob"); // made hidden
    ASSERT_TRUE(SpinUntil([&] { return MemoText(bobWindow).contains("hello there"); }));
    bobWindow->MsgEdit()->setText(QStringLiteral("and back to you"));
    bobWindow->SendButtonClick();
    EXPECT_TRUE(Arrives(bob, WhisperFrom("me", "and back to you")));
    ASSERT_TRUE(SpinUntil([&] { return MemoText(bobWindow).contains("and back to you"); }));

    const struct
    {
        const char* user;
        QString reason;
    } failures[] = {{"erin", QStringLiteral("Not delivered: That user is not logged on.")},
                    {"dave", QStringLiteral("Not delivered: dave is unavailable (busy now)")}};
    for (const auto& f : failures) {
        TChatForm* w = program->ChatWindows().Create(f.user);
        w->MsgEdit()->setText(QStringLiteral("are you there?"));
        w->SendButtonClick();
        EXPECT_TRUE(w->MsgEdit()->text().isEmpty()) << "sent";
        ASSERT_TRUE(SpinUntil([&] { return MemoText(w).contains(f.reason); }, kPatience))
            << f.user << ": " << MemoText(w).toStdString();
        EXPECT_EQ(w->MsgEdit()->text(), QStringLiteral("are you there?")) << f.user;
    }
    EXPECT_FALSE(dave.WaitForLine(WhisperFrom("me", "are you there?"), 0ms));

    // Closing writes the conversation to bob's history log.
    bobWindow->close();
    QFile log(HistoryFilePath(dir.filePath(QStringLiteral("history")), "bob"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray rtf = log.readAll();
    EXPECT_TRUE(rtf.contains("hello there"));
    EXPECT_TRUE(rtf.contains("and back to you"));
}

// With the server's real quota: a whisper longer than one line goes in parts at word
// boundaries, each waiting for room in the quota, and every part arrives.
TEST_F(PvpgnProgram, ALongWhisperIsSplitAndEveryPartArrives)
{
    Serve({}, TTimings{}.floodWindowMs);
    TPvpgnUser bob(server->Address());
    LOGIN_OR_FAIL(bob, "bob", "bobpw");
    program->MainForm().LoadEntry("bob");
    LogIn();
    QByteArray text;
    for (int i = 0; text.size() < 400; ++i)
        text += "word" + QByteArray::number(i) + ' ';
    text = text.trimmed();
    TChatForm* w = program->ChatWindows().Create("bob");
    w->MsgEdit()->setText(QString::fromLatin1(text));
    w->SendButtonClick();

    QList<QByteArray> parts;
    for (int i = 0; i < 3; ++i) {
        std::optional<QByteArray> line;
        ASSERT_TRUE(SpinUntil(
            [&] {
                line = bob.WaitForLine(
                    [](const QByteArray& l) { return l.startsWith("1004 WHISPER me "); }, 0ms);
                return line.has_value();
            },
            kPatience))
            << "part " << i;
        parts.append(*line);
    }
    QByteArray joined;
    for (const QByteArray& p : parts) {
        const qsizetype quote = p.indexOf(" \"") + 2;
        joined += (joined.isEmpty() ? "" : " ") + p.mid(quote, p.size() - quote - 1);
    }
    EXPECT_EQ(joined, text);
    EXPECT_FALSE(MemoText(w).contains("Not delivered")) << MemoText(w).toStdString();
}

TEST_F(PvpgnProgram, StatisticsWithTheLadderHeading)
{
    Serve();
    program->MainForm().LoadEntry("bob");
    LogIn();
    program->Gateway().InsertCommand("/stats bob war3", CommandKind::Program);
    ASSERT_TRUE(SpinUntil(
        [&] {
            const TStatsForm* f = program->StatsWindows().Find("_bobStatsForm");
            return f && f->StatsMemo()->toPlainText().contains("FFA Rank: 0");
        },
        kPatience));
    const QString text = program->StatsWindows().Find("_bobStatsForm")->StatsMemo()->toPlainText();
    EXPECT_TRUE(text.contains("Warcraft III ROC statistics:")) << text.toStdString();
    EXPECT_TRUE(text.contains("SOLO Ladder Record: 0-0-0"));
    EXPECT_FALSE(text.contains("Ladder Record's")) << "the server's heading line is dropped";
}

TEST_F(PvpgnProgram, AFailedLoginIsReportedOnceAndNotRetried)
{
    for (const auto& [user, password] :
         {std::pair<QByteArray, QByteArray>{"me", "wrong"}, {"nobot", "pw"}}) {
        SCOPED_TRACE(user.constData());
        Serve();
        CurrentSettings().Change([&](TSettings& s) {
            s.User = user;
            s.Password = password;
            s.Force = true;
        });
        program->Gateway().Start();
        ASSERT_TRUE(SpinUntil([&] { return !messages.messages.isEmpty(); }, kPatience));
        EXPECT_EQ(messages.messages.front().text, kLoginIncorrectText);
        EXPECT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(program->Gateway().Login().Get(), LoginState::Offline);
        messages.messages.clear();
        program.reset();
        server.reset();
    }
}

// The server refuses an address by closing the connection without a word: a failed
// connection, reported as one, never "Connecting..." for good.
TEST_F(PvpgnProgram, AServerThatClosesDuringTheLoginIsReported)
{
    Serve({{"quota", "no"}, {"max_conns_per_IP", "1"}});
    TPvpgnUser bob(server->Address()); // takes this address's one connection
    LOGIN_OR_FAIL(bob, "bob", "bobpw");
    program->Gateway().Start();
    ASSERT_TRUE(SpinUntil([&] { return !messages.messages.isEmpty(); }, kPatience))
        << server->Log().toStdString();
    EXPECT_EQ(messages.messages.front().text,
              ConnectFailedText(server->Address(), TConnectFailure::ClosedDuringLogin));
    EXPECT_EQ(program->Gateway().Login().Get(), LoginState::Offline);
}
