// The gateway's workers against a loopback gateway, with every interval shrunk.
#include "config/Dialect.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "gateway/Connection.h"
#include "gateway/ConnectionThread.h"
#include "gateway/Gateway.h"
#include "gateway/GatewayClient.h"
#include "platform/Synchronize.h"
#include "support/ConnectionWork.h"
#include "support/LoopbackGateway.h"
#include "support/ReservedPort.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace vorn;
using namespace vorn::test;
using namespace std::chrono_literals;

namespace {

// At a twentieth of real time: short pauses 150 to 252 ms, long ones 300 to 402 ms. The gaps are
// timed where the lines leave, as each send returns and before its pause, and where they arrive,
// by the kernel's receive stamps: the loopback gateway's own reading lags by however late its
// thread got to run, which on a loaded machine is tens of milliseconds and would make a gap look
// shorter than the pacing made it.
constexpr double kPacingScale = 0.05;
// Only a guard against a hang; a working gateway never comes near it.
constexpr auto kPatience = std::chrono::seconds(20);
constexpr auto kShort = std::chrono::milliseconds(150);

// Stands in for the main window: shows the login state as the status button would.
class FakeClient : public IGatewayClient
{
public:
    explicit FakeClient(TGateway*& gateway) : gateway_(gateway) {}

    void ShowLoginState() override
    {
        ++shows;
        // As the status display: a state it has no look for leaves the one shown.
        if (const LoginState now = gateway_->Login().Get(); now != LoginState::None)
            shown = now;
        if (onShow)
            onShow();
    }
    std::function<void()> onShow;
    LoginState ShownLoginState() const override { return shown; }
    QList<QByteArray> NamesToPoll() const override { return roster; }
    QList<QByteArray> NamesToWatch() const override { return roster; }
    void ResetRosterEntries() override { ++resets; }
    void LogReceivedLine(const QByteArray& line) override
    {
        logged.append(line);
        if (onLog)
            onLog(line);
    }
    void InterpretWhois(const QByteArray& line, TReplyContext& context, TDialect) override
    {
        if (line == throwOn)
            throw std::runtime_error("whois handler failed");
        whois.append(context.argument + " <- " + line);
    }
    void ShowStats(const QByteArray& line, TReplyContext& context, TDialect) override
    {
        stats.append(context.argument + " <- " + line);
    }
    void ShowWhisper(const QByteArray& line) override { whispers.append(line); }
    void ShowWatchNotice(const QByteArray& line) override { notices.append(line); }
    void ShowError(const QString& text) override { errors.append(text); }
    void ShowNextTry(const std::optional<QDateTime>& at) override
    {
        if (at)
            nextTries.append(*at);
    }

    LoginState shown = LoginState::Offline;
    QList<QByteArray> roster;
    QList<QByteArray> logged;
    QList<QByteArray> whois; // context argument <- line
    QList<QByteArray> stats; // context argument <- line
    QList<QByteArray> whispers;
    QList<QByteArray> notices; // watch notices
    QList<QString> errors;
    QList<QDateTime> nextTries; // each retry pause's announced end
    std::function<void(const QByteArray&)> onLog;
    QByteArray throwOn; // InterpretWhois throws for this line
    int shows = 0;
    int resets = 0;

private:
    TGateway*& gateway_;
};

class GatewayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTimings t;
        t.pacingScale = kPacingScale;
        t.pollIntervalMs = 400;
        t.responseTimeoutMs = 600;
        t.connectTimeoutMs = 5000;
        t.floodWindowMs = int(t.floodWindowMs * kPacingScale);
        // Retries after a pause of a few milliseconds: the pauses' growth has a test of its own.
        t.retryFirstMs = 1;
        t.retryMaxMs = 4;
        SetTimings(t);
        TSettings s;
        s.Gateway = "127.0.0.1";
        CurrentSettings().Assign(s);
    }
    void Create(quint16 port)
    {
        gateway = std::make_unique<TGateway>(client, port);
        raw = gateway.get();
        gateway->Connection().SetSentObserver([this](const QByteArray& text) {
            const auto now = LoopbackGateway::Clock::now();
            std::lock_guard lock(sentMutex);
            if (text.startsWith('/'))
                sent.append({now, 0, text});
        });
    }
    // The commands as they left, with the times their sends returned, on every connection.
    QList<LoopbackGateway::Line> SentCommands() const
    {
        std::lock_guard lock(sentMutex);
        return sent;
    }
    // A gateway that echoes every command, as the real one does.
    void Echo()
    {
        server.SetScript([](const QByteArray& line) {
            return line.startsWith('/') ? QList<QByteArray>{line} : QList<QByteArray>{};
        });
    }
    void Account(const QByteArray& user, const QByteArray& password)
    {
        CurrentSettings().Change([&](TSettings& s) {
            s.Anonymous = false;
            s.User = user;
            s.Password = password;
        });
    }
    // Commands the client sent on one connection, login lines left out.
    QList<LoopbackGateway::Line> Commands(int connection) const
    {
        QList<LoopbackGateway::Line> out;
        for (const auto& l : server.Lines())
            if (l.connection == connection && l.text.startsWith('/'))
                out.append(l);
        return out;
    }
    bool WaitForCommands(int connection, int count)
    {
        return SpinUntil([&] { return Commands(connection).size() >= count; });
    }
    // A command queued after what is under test: the queue leaves in order, so once it has
    // arrived, whatever the client sent before it has too. The bytes before it.
    QByteArray ReceivedBeforeAQueuedMarker()
    {
        const QByteArray marker = "/whois marker\r\n";
        gateway->Queue().AppendCommand(marker.chopped(2), CommandKind::Program);
        EXPECT_TRUE(SpinUntil([&] { return server.Received().contains(marker); }));
        const QByteArray received = server.Received();
        return received.left(received.indexOf(marker));
    }
    void LogIn()
    {
        ASSERT_TRUE(SpinUntil([&] { return server.ClientConnected(); }));
        server.SendLine("2010 NAME tester");
        ASSERT_TRUE(SpinUntil([&] { return client.shown == LoginState::Online; }));
    }

    const TTimingsGuard timingsGuard;
    const TSettingsGuard settingsGuard;
    LoopbackGateway server;
    mutable std::mutex sentMutex;
    QList<LoopbackGateway::Line> sent;
    TGateway* raw = nullptr;
    FakeClient client{raw};
    std::unique_ptr<TGateway> gateway;
};

const QByteArray kMarkerLine = "marker";

// The receive worker handles the lines of one connection after those of the one before, in
// order: once a line the gateway sends on the latest connection is logged, nothing of an earlier
// one can be any more.
void LogAMarkerOnTheLatestConnection(LoopbackGateway& gw, FakeClient& fake, int connections = 0)
{
    ASSERT_TRUE(SpinUntil([&] { return gw.Connections() >= connections; }));
    gw.SendLine(kMarkerLine);
    ASSERT_TRUE(SpinUntil([&] { return fake.logged.contains(kMarkerLine); }));
}

} // namespace

TEST_F(GatewayTest, AnonymousLoginSendsExactlyTheLoginLines)
{
    Create(server.Port());
    gateway->Start();
    ASSERT_TRUE(SpinUntil([&] { return server.Received().size() >= 14; }));
    EXPECT_EQ(server.Received(), QByteArray("\x63\x0D\x0A"
                                            "anonymous\r\n"));
    EXPECT_EQ(client.shown, LoginState::Connecting) << "until the login completes";
    SpinUntil([&] { return gateway->Queue().Count() == 1; });
    EXPECT_EQ(gateway->Queue().At(0).text, kControlMarker) << "an empty roster: the marker alone";
}

// The poll pass of an empty roster is the control marker alone: it leaves the queue without a
// line on the wire and starts the poll timer.
TEST_F(GatewayTest, TheControlMarkerSendsNothingAndStartsThePollTimer)
{
    Create(server.Port());
    gateway->Start();
    LogIn();
    ASSERT_TRUE(SpinUntil([&] { return gateway->PollTimerActive(); }));
    EXPECT_EQ(gateway->Queue().Count(), 0);
    EXPECT_TRUE(SentCommands().isEmpty());
    // The login's reply went out when the client connected, so the fixture may still be reading
    // the login lines.
    ASSERT_TRUE(SpinUntil([&] { return server.Received().size() >= 14; }));
    EXPECT_EQ(ReceivedBeforeAQueuedMarker(), QByteArray("c\r\nanonymous\r\n"));
}

// A command typed while offline waits for the login, and the join goes out before it.
TEST_F(GatewayTest, ACommandTypedWhileOfflineLeavesAfterTheJoin)
{
    Account("john", "pw");
    client.roster = {"alice"};
    Echo();
    Create(server.Port());
    gateway->InsertCommand("/w alice hi", CommandKind::Typed);
    gateway->Start();
    LogIn();
    ASSERT_TRUE(WaitForCommands(1, 3));
    EXPECT_EQ(Commands(1)[0].text, "/join The Void");
    EXPECT_EQ(Commands(1)[1].text, "/w alice hi");
    EXPECT_EQ(Commands(1)[2].text, "/whois alice");
}

TEST_F(GatewayTest, AccountLoginJoinsTheVoidThenPollsTheRosterInOrderWithPacing)
{
    Account("john", "pw");
    client.roster = {"alice", "Bob", "zed"};
    Echo();
    Create(server.Port());
    gateway->Start();
    ASSERT_TRUE(SpinUntil([&] { return server.Received().size() >= 13; }));
    EXPECT_EQ(server.Received(), QByteArray("c\r\njohn\r\npw\r\n"));
    LogIn();
    EXPECT_EQ(client.shown, LoginState::Online);
    ASSERT_TRUE(WaitForCommands(1, 5));
    const QList<QByteArray> expected = {"/join The Void", "/whois alice", "/whois Bob",
                                        "/whois zed", "/whois alice"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Commands(1)[i].text, expected[i]) << i;
    ASSERT_TRUE(SpinUntil([&] { return SentCommands().size() >= 5; }));
    const auto left = SentCommands();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(left[i].text, expected[i]) << i;
    for (int i = 1; i < 5; ++i)
        EXPECT_GE(left[i].at - left[i - 1].at, kShort) << "gap before line " << i;
    // The next pass waits for the poll interval after the control marker has left.
    EXPECT_GE(left[4].at - left[3].at, std::chrono::milliseconds(400));
}

TEST_F(GatewayTest, PacingNeverSendsFasterAndPausesLongAtLeastEverySixthLine)
{
    Echo();
    Create(server.Port());
    gateway->Start();
    LogIn();
    for (int i = 0; i < 16; ++i)
        gateway->Queue().AppendCommand("/whois u" + QByteArray::number(i), CommandKind::Program);
    ASSERT_TRUE(SpinUntil([&] { return SentCommands().size() >= 16; }));
    ASSERT_TRUE(SpinUntil([&] {
        int commands = 0;
        for (const auto& line : server.Lines())
            commands += line.text.startsWith("/whois u") ? 1 : 0;
        return commands >= 16;
    }));
    const auto check = [](const std::vector<LoopbackGateway::Clock::time_point>& times,
                          const char* where) {
        int shortInARow = 0;
        for (size_t i = 1; i < times.size(); ++i) {
            const auto gap = times[i] - times[i - 1];
            EXPECT_GE(gap, kShort) << where << ": gap before line " << i;
            shortInARow = gap >= 2 * kShort ? 0 : shortInARow + 1;
            EXPECT_LE(shortInARow, 5) << where << ": six short pauses in a row before line " << i;
        }
    };
    std::vector<LoopbackGateway::Clock::time_point> left;
    for (const auto& line : SentCommands())
        left.push_back(line.at);
    check(left, "as sent");
    // A read that brought two lines at once (the fixture's thread ran that late) leaves the
    // earlier one's arrival unknown: the arrivals are checked in the runs between such lines.
    std::vector<std::vector<LoopbackGateway::Clock::time_point>> runs(1);
    for (const auto& line : server.Lines()) {
        if (!line.text.startsWith("/whois u"))
            continue;
        if (line.arrivedAt) {
            // The stamp is the kernel's, carried to the steady clock: it must fall before the
            // read, or the arrival gaps measure nothing.
            EXPECT_LE(*line.arrivedAt, line.at + std::chrono::milliseconds(1));
            EXPECT_GE(*line.arrivedAt, line.at - std::chrono::seconds(10));
            runs.back().push_back(*line.arrivedAt);
        } else
            runs.emplace_back();
    }
    size_t checked = 0;
    for (const auto& run : runs) {
        check(run, "as arrived");
        checked += run.empty() ? 0 : run.size() - 1;
    }
    EXPECT_GE(checked, 8u) << "gaps timed by their arrival, of 15";
}

TEST_F(GatewayTest, TheFloodNoticeReconnectsAndSendsThePreviousLineFirst)
{
    client.roster = {"a", "b"};
    Echo();
    Create(server.Port());
    gateway->Start();
    LogIn();
    ASSERT_TRUE(WaitForCommands(1, 1));
    // The echo of "/whois a" came in; now the gateway drops us.
    ASSERT_TRUE(SpinUntil([&] { return client.logged.contains("/whois a"); }));
    server.SetScript({});
    server.SendLine("You have been disconnected for flooding.");
    ASSERT_TRUE(SpinUntil([&] { return server.Connections() >= 2; }));
    ASSERT_TRUE(SpinUntil(
        [&] { return server.Received().size() >= qsizetype(server.Received(1).size()) + 14; }));
    server.SendLine("2010 NAME tester");
    ASSERT_TRUE(WaitForCommands(2, 1));
    EXPECT_EQ(Commands(2).front().text, "/whois a");
    EXPECT_TRUE(client.errors.isEmpty());
}

// Only Vorn's own command is sent again after the flood notice: the line before it may be a
// third party's whisper, or an echo the gateway made up.
TEST_F(GatewayTest, TheFloodNoticeSendsAgainNothingButVornsOwnCommand)
{
    const QByteArray others[] = {"1004 WHISPER stranger 0010 \"my secret code is 1234\"",
                                 "/w victim words Vorn never sent"};
    for (const QByteArray& before : others) {
        SCOPED_TRACE(before.constData());
        LoopbackGateway gw;
        FakeClient fake(raw);
        auto g = std::make_unique<TGateway>(fake, gw.Port());
        raw = g.get();
        g->Start();
        ASSERT_TRUE(SpinUntil([&] { return gw.ClientConnected(); }));
        gw.SendLine("2010 NAME tester");
        ASSERT_TRUE(SpinUntil([&] { return fake.shown == LoginState::Online; }));
        gw.SendLine(before);
        gw.SendLine("You have been disconnected for flooding.");
        ASSERT_TRUE(SpinUntil([&] { return gw.Connections() >= 2; }));
        ASSERT_TRUE(SpinUntil([&] { return gw.Received(2).size() >= 14; }));
        gw.SendLine("2010 NAME tester");
        ASSERT_TRUE(SpinUntil([&] { return fake.shown == LoginState::Online; }));
        const QByteArray marker = "/whois marker";
        g->Queue().AppendCommand(marker, CommandKind::Program);
        ASSERT_TRUE(SpinUntil([&] { return gw.LineTexts().contains(marker); }));
        EXPECT_EQ(gw.Received(2), "c\r\nanonymous\r\n" + marker + "\r\n");
        g.reset();
        raw = nullptr;
    }
}

// Offline pressed while the flood's reconnection runs: its re-send is dropped with the rest of
// the connection's work, and the queue stays empty.
TEST_F(GatewayTest, OfflineDuringTheFloodReconnectionDropsTheResend)
{
    client.roster = {"a"};
    Echo();
    Create(server.Port());
    gateway->Start();
    LogIn();
    ASSERT_TRUE(SpinUntil([&] { return client.logged.contains("/whois a"); }));
    server.SetScript({});
    bool offline = false;
    client.onShow = [&] {
        if (client.shown != LoginState::Connecting || offline)
            return;
        offline = true;
        QMetaObject::invokeMethod(
            gateway.get(),
            [&] {
                gateway->Disconnect();
                gateway->RosterReset();
            },
            Qt::QueuedConnection);
    };
    server.SendLine("You have been disconnected for flooding.");
    ASSERT_TRUE(SpinUntil([&] { return offline && client.shown == LoginState::Offline; }));
    ASSERT_TRUE(ConnectionWorkSettles(*gateway));
    ASSERT_TRUE(SpinUntil([] { return PendingStepsForTests() == 0; }));
    EXPECT_EQ(gateway->Queue().Count(), 0);
}

// Lines that arrive in one piece, many at a time: whois replies under their echoes, keep-alives,
// a repeated line. Each is logged once, in order, and routed by the echo before it.
QByteArray Burst(int rounds, QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (int i = 0; i < rounds; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QList<QByteArray> round = {
            "/whois u" + n, "1018 INFO \"u" + n + " is away (" + n + ")\"", QByteArray("2000 NULL"),
            QByteArray("2000 NULL"), "1019 ERROR \"That user is not logged on.\""};
        for (const QByteArray& line : round) {
            bytes += line + "\r\n";
            lines.append(line);
        }
    }
    return bytes;
}

TEST_F(GatewayTest, ABurstIsLoggedAndRoutedLineByLineInOrder)
{
    // No second poll pass within the check below: its whois, unanswered, would rightly
    // reconnect once the burst's lines are all handled, and a slow build handles them late.
    TTimings t = Timings();
    t.pollIntervalMs = 60'000;
    SetTimings(t);
    client.roster = {"a"};
    Create(server.Port());
    gateway->Start();
    LogIn();
    // The "/whois a" has left and started the response timer: the burst must stop it.
    ASSERT_TRUE(WaitForCommands(1, 1));
    QList<QByteArray> lines;
    server.SendBytes(Burst(2000, lines));
    QList<QByteArray> logged; // a line that repeats the one before it is not
    for (const QByteArray& line : lines) {
        if (logged.isEmpty() || logged.back() != line)
            logged.append(line);
    }
    ASSERT_TRUE(SpinUntil([&] { return client.logged.size() >= logged.size() + 1; }));
    EXPECT_EQ(client.logged.mid(1), logged) << "after the login's own line";
    // Every INFO reply reached the whois handler under its own echo; the error under the same
    // one (the handler here leaves the context as it is).
    ASSERT_EQ(client.whois.size(), 2 * 2000);
    for (int i = 0; i < 2000; ++i) {
        const QByteArray n = QByteArray::number(i);
        EXPECT_EQ(client.whois[2 * i],
                  "u" + n + " <- 1018 INFO \"u" + n + " is away (" + n + ")\"");
        EXPECT_EQ(client.whois[2 * i + 1],
                  "u" + n + " <- 1019 ERROR \"That user is not logged on.\"");
    }
    // The burst's lines stopped the response timer and nothing starts it again, so no
    // reconnection can come from it.
    ASSERT_FALSE(gateway->ResponseTimerActive());
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(GatewayTest, ALineThatEndsTheConnectionDropsTheRestOfItsBurst)
{
    struct Case
    {
        QByteArray line;
        QString error; // empty: a reconnection follows
    };
    const Case cases[] = {{"You have been disconnected for flooding.", {}},
                          {"Login incorrect", kLoginIncorrectText},
                          {"[x] refused by the gateway", kRefusedText}};
    for (const Case& c : cases) {
        LoopbackGateway gw;
        FakeClient fake(raw);
        // "/whois a" is Vorn's own command, so the flood notice sends it again.
        fake.roster = {"a"};
        auto g = std::make_unique<TGateway>(fake, gw.Port());
        raw = g.get();
        g->Start();
        ASSERT_TRUE(SpinUntil([&] { return gw.ClientConnected(); }));
        gw.SendLine("2010 NAME tester");
        ASSERT_TRUE(SpinUntil([&] { return fake.shown == LoginState::Online; }));
        ASSERT_TRUE(SpinUntil([&] { return gw.LineTexts().contains("/whois a"); }));
        QByteArray bytes = "/whois a\r\n" + c.line + "\r\n";
        for (int i = 0; i < 500; ++i)
            bytes += "after " + QByteArray::number(i) + "\r\n";
        gw.SendBytes(bytes);
        if (c.error.isEmpty()) {
            ASSERT_TRUE(SpinUntil([&] { return gw.Connections() >= 2; }));
            gw.SendLine("2010 NAME tester");
            // The line before the notice goes again first.
            ASSERT_TRUE(SpinUntil(
                [&] { return gw.Received(2).startsWith("c\r\nanonymous\r\n/whois a\r\n"); }));
        } else {
            ASSERT_TRUE(SpinUntil([&] { return !fake.errors.isEmpty(); })) << c.line.constData();
            EXPECT_EQ(fake.errors, QList<QString>{c.error});
            EXPECT_EQ(g->Login().Get(), LoginState::Offline);
        }
        if (c.error.isEmpty())
            LogAMarkerOnTheLatestConnection(gw, fake);
        else {
            g->RequestConnect();
            LogAMarkerOnTheLatestConnection(gw, fake, 2);
        }
        ASSERT_GE(fake.logged.size(), 3) << c.line.constData();
        EXPECT_EQ(fake.logged[fake.logged.indexOf(c.line) - 1], "/whois a");
        for (const QByteArray& line : fake.logged)
            EXPECT_FALSE(line.startsWith("after"))
                << c.line.constData() << ": " << line.constData();
        g.reset();
        raw = nullptr;
    }
}

TEST_F(GatewayTest, GoingOfflineInTheMiddleOfABurstDropsTheRest)
{
    client.onLog = [this](const QByteArray& line) {
        if (line == "offline here")
            raw->Disconnect();
    };
    Create(server.Port());
    gateway->Start();
    LogIn();
    QByteArray bytes;
    for (int i = 0; i < 500; ++i)
        bytes += "before " + QByteArray::number(i) + "\r\n";
    bytes += "offline here\r\n";
    for (int i = 0; i < 500; ++i)
        bytes += "after " + QByteArray::number(i) + "\r\n";
    server.SendBytes(bytes);
    ASSERT_TRUE(SpinUntil([&] { return client.logged.contains("offline here"); }));
    EXPECT_EQ(gateway->Login().Get(), LoginState::Offline);
    gateway->RequestConnect();
    LogAMarkerOnTheLatestConnection(server, client, 2);
    const QList<QByteArray> logged = client.logged.mid(0, client.logged.indexOf(kMarkerLine));
    EXPECT_EQ(logged.back(), "offline here");
    EXPECT_EQ(logged.size(), 1 + 500 + 1);
}

TEST_F(GatewayTest, AHandlerThatThrowsLeavesTheRestOfTheBurstRouted)
{
    QList<QString> reported;
    const THandlerGuard<StepErrorHandler> stepErrors(SetStepErrorHandler,
                                                     [&](const QString& m) { reported.append(m); });
    client.throwOn = "1018 INFO \"u1 is away (1)\"";
    Create(server.Port());
    gateway->Start();
    LogIn();
    QList<QByteArray> lines;
    server.SendBytes(Burst(3, lines));
    ASSERT_TRUE(SpinUntil([&] { return client.whois.size() >= 5; }));
    // The burst is handled in order: once its last line is logged, those before it are routed.
    qsizetype logged = 0; // a line that repeats the one before it is not
    for (qsizetype i = 0; i < lines.size(); ++i)
        logged += i == 0 || lines[i] != lines[i - 1] ? 1 : 0;
    ASSERT_TRUE(SpinUntil([&] { return client.logged.size() >= 1 + logged; }));
    EXPECT_EQ(reported, QList<QString>{"whois handler failed"});
    EXPECT_EQ(client.whois.size(), 5) << "all but the reply that threw";
    EXPECT_TRUE(client.logged.contains(client.throwOn)) << "it was logged before it was routed";
    EXPECT_EQ(client.logged.back(), lines.back());
}

TEST_F(GatewayTest, ASilentGatewayIsReconnectedAfterTheResponseInterval)
{
    client.roster = {"a"};
    Create(server.Port());
    gateway->Start();
    ASSERT_TRUE(SpinUntil([&] { return server.ClientConnected(); }));
    // Before the login's reply, so before the "/whois a" leaves and starts the response timer.
    const auto beforeTheTimer = LoopbackGateway::Clock::now();
    LogIn();
    ASSERT_TRUE(WaitForCommands(1, 1));
    // Nothing answers the "/whois a".
    ASSERT_TRUE(SpinUntil([&] { return server.Connections() >= 2; }));
    ASSERT_TRUE(SpinUntil([&] { return server.Received(2).startsWith("c\r\nanonymous\r\n"); }));
    EXPECT_TRUE(client.errors.isEmpty());
    // Not before the response interval: the timer does not fire early, whatever the load.
    const auto chunks = server.Chunks();
    const auto reconnected =
        std::find_if(chunks.begin(), chunks.end(), [](const auto& c) { return c.connection == 2; });
    ASSERT_NE(reconnected, chunks.end());
    EXPECT_GE(reconnected->at - beforeTheTimer,
              std::chrono::milliseconds(Timings().responseTimeoutMs));
}

TEST_F(GatewayTest, RefusalsAndFailedLoginsGoOfflineForGoodEvenWithForce)
{
    struct Case
    {
        QByteArray line;
        QString message;
    };
    const Case cases[] = {{"Login incorrect", kLoginIncorrectText},
                          {"[x] refused by the gateway", kRefusedText}};
    for (const Case& c : cases) {
        LoopbackGateway gw;
        CurrentSettings().Change([](TSettings& s) { s.Force = true; });
        FakeClient fake(raw);
        auto g = std::make_unique<TGateway>(fake, gw.Port());
        raw = g.get();
        g->Start();
        ASSERT_TRUE(SpinUntil([&] { return gw.Received().size() >= 14; }));
        g->Queue().AppendCommand("/whois waiting", CommandKind::Program);
        gw.SendLine(c.line);
        ASSERT_TRUE(SpinUntil([&] { return !fake.errors.isEmpty(); })) << c.line.constData();
        EXPECT_EQ(fake.errors, QList<QString>{c.message});
        EXPECT_EQ(g->Login().Get(), LoginState::Offline);
        EXPECT_EQ(fake.shown, LoginState::Offline);
        EXPECT_GE(fake.resets, 1);
        EXPECT_EQ(g->Queue().Count(), 0);
        EXPECT_TRUE(SpinUntil([&] { return !gw.ClientConnected(); }));
        // Nothing can ask for a reconnection any more, and none asked for is still to come.
        EXPECT_FALSE(g->ResponseTimerActive());
        EXPECT_FALSE(g->PollTimerActive());
        ASSERT_TRUE(ConnectionWorkSettles(*g));
        ASSERT_TRUE(gw.WaitUntilNoConnectionPending(kPatience));
        EXPECT_EQ(gw.Connections(), 1) << c.line.constData();
        g.reset();
        raw = nullptr;
    }
}

TEST_F(GatewayTest, ForceRetriesQuietlyAndStopsWhenGoingOffline)
{
    const ReservedPort refusing;
    CurrentSettings().Change([](TSettings& s) { s.Force = true; });
    Create(refusing.port());
    gateway->Start();
    ASSERT_TRUE(SpinUntil([&] { return client.shows >= 20; })) << "attempts follow each other";
    EXPECT_TRUE(client.errors.isEmpty());
    EXPECT_EQ(client.resets, 0);
    gateway->Disconnect();
    ASSERT_TRUE(ConnectionWorkSettles(*gateway)) << "the attempt under way gives up";
    const int shows = client.shows;
    ASSERT_TRUE(ConnectionWorkSettles(*gateway));
    EXPECT_EQ(client.shows, shows) << "no attempt after going offline";
    EXPECT_EQ(client.shown, LoginState::Offline);

    // Without Force, the next failure is reported once.
    CurrentSettings().Change([](TSettings& s) { s.Force = false; });
    gateway->RequestConnect();
    ASSERT_TRUE(SpinUntil([&] { return !client.errors.isEmpty(); }));
    EXPECT_EQ(client.errors,
              QList<QString>{ConnectFailedText("127.0.0.1", TConnectFailure::Refused)});
    EXPECT_EQ(client.resets, 1);
}

// With Force and nothing listening, each pause is longer than the one before, up to the
// longest, and each is announced; going offline ends a pause at once.
TEST_F(GatewayTest, ForceRetriesWaitLongerEachTimeAndAnnounceTheNextTry)
{
    TTimings t = Timings();
    t.retryFirstMs = 40;
    t.retryMaxMs = 160;
    SetTimings(t);
    const ReservedPort refusing;
    CurrentSettings().Change([](TSettings& s) { s.Force = true; });
    QList<std::chrono::steady_clock::time_point> attempts;
    client.onShow = [&] {
        if (client.shown == LoginState::Connecting)
            attempts.append(std::chrono::steady_clock::now());
    };
    Create(refusing.port());
    gateway->Start();
    ASSERT_TRUE(SpinUntil([&] { return attempts.size() >= 6; }));
    const int expected[] = {40, 80, 160, 160, 160};
    for (int i = 0; i < 5; ++i)
        EXPECT_GE(attempts[i + 1] - attempts[i], std::chrono::milliseconds(expected[i] * 9 / 10))
            << "pause " << i;
    EXPECT_GE(client.nextTries.size(), 5);
    EXPECT_TRUE(client.errors.isEmpty());

    TTimings slow = Timings();
    slow.retryFirstMs = slow.retryMaxMs = 600000; // a pause that only going offline can end
    SetTimings(slow);
    ASSERT_TRUE(SpinUntil([&] {
        return QDateTime::currentDateTime().secsTo(client.nextTries.last()) > 60;
    })) << "a long pause announced";
    gateway->Disconnect();
    ASSERT_TRUE(ConnectionWorkSettles(*gateway)) << "the pause ends with the disconnect";
    EXPECT_EQ(client.shown, LoginState::Offline);
}

// The gateway closing a logged-in connection is known at once: everyone back to unknown, the
// state shown, and a new login after the pause, whatever the response timer would say; the
// login starts the pauses again from the first.
TEST_F(GatewayTest, AClosedConnectionIsKnownAtOnceAndReconnected)
{
    TTimings t = Timings();
    t.responseTimeoutMs = 600000; // not what notices it
    SetTimings(t);
    client.roster = {"a"};
    Create(server.Port());
    gateway->Start();
    LogIn();
    const int resets = client.resets;
    server.Disconnect();
    ASSERT_TRUE(SpinUntil([&] { return server.Connections() >= 2; }));
    EXPECT_GT(client.resets, resets) << "presences back to unknown";
    EXPECT_EQ(gateway->FailuresSinceLogin(), 1);
    ASSERT_TRUE(SpinUntil([&] { return server.Received(2).size() >= 14; }));
    server.SendLine("2010 NAME tester");
    ASSERT_TRUE(SpinUntil([&] { return gateway->FailuresSinceLogin() == 0; }));
    EXPECT_TRUE(client.errors.isEmpty());
}

// Woken from sleep, or the network back: a wanted connection is made anew at once, not when
// the poll's response timer or a retry pause would end; offline by choice it stays offline.
TEST_F(GatewayTest, AWakeMakesAWantedConnectionAnewAtOnce)
{
    TTimings t = Timings();
    t.responseTimeoutMs = 600000;
    t.retryFirstMs = t.retryMaxMs = 600000; // pauses that only the wake may end
    SetTimings(t);
    Create(server.Port());
    gateway->Start();
    LogIn();
    gateway->Wake();
    ASSERT_TRUE(SpinUntil([&] { return server.Connections() >= 2; }))
        << "logged in: the old connection may be dead, a new one is made";
    LogIn();

    // Dropped, then waiting out a long retry pause: the wake ends the pause.
    server.Disconnect();
    ASSERT_TRUE(SpinUntil([&] { return !client.nextTries.isEmpty(); })) << "in the pause";
    EXPECT_EQ(server.Connections(), 2);
    gateway->Wake();
    ASSERT_TRUE(SpinUntil([&] { return server.Connections() >= 3; }));
    LogIn();
    EXPECT_EQ(gateway->FailuresSinceLogin(), 0);

    // Offline by choice: nothing to make anew.
    gateway->Disconnect();
    ASSERT_TRUE(ConnectionWorkSettles(*gateway));
    gateway->Wake();
    ASSERT_TRUE(ConnectionWorkSettles(*gateway));
    EXPECT_EQ(server.Connections(), 3);
    EXPECT_EQ(client.shown, LoginState::Offline);
    EXPECT_TRUE(client.errors.isEmpty());
}

TEST_F(GatewayTest, OnlinePressedDuringTheStartUpAttemptLogsInOnce)
{
    Create(server.Port());
    gateway->Start();
    gateway->RequestConnect();
    gateway->RequestConnect();
    ASSERT_TRUE(SpinUntil([&] { return server.Received().size() >= 14; }));
    ASSERT_TRUE(ConnectionWorkSettles(*gateway)) << "both requests have run";
    ASSERT_TRUE(server.WaitUntilNoConnectionPending(kPatience));
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(server.Received(), QByteArray("c\r\nanonymous\r\n"));
}

TEST_F(GatewayTest, ReconnectionsRacingEachOtherEndWithOneLogin)
{
    Create(server.Port());
    gateway->Start();
    LogIn();
    // A flood reconnection on another thread while the window thread's timer reconnects.
    std::atomic<bool> done{false};
    std::thread other([&] {
        gateway->Reconnect()->Wait();
        done = true;
    });
    gateway->Reconnect();
    ASSERT_TRUE(SpinUntil([&] { return done.load(); }));
    other.join();
    ASSERT_TRUE(ConnectionWorkSettles(*gateway));
    ASSERT_TRUE(server.WaitUntilNoConnectionPending(kPatience));
    // The last connection's login has arrived whole.
    ASSERT_TRUE(SpinUntil([&] { return server.Received(server.Connections()).size() >= 14; }));
    ASSERT_TRUE(server.ClientConnected());
    const int last = server.Connections();
    EXPECT_EQ(server.Received(last), QByteArray("c\r\nanonymous\r\n"));
    EXPECT_LE(last, 3);
}

TEST_F(GatewayTest, OfflineWhileAwayLeavesTheQueueEmpty)
{
    Account("john", "pw");
    Echo();
    Create(server.Port());
    gateway->Start();
    LogIn();
    server.SendLine("1018 INFO \"You are now marked as being away.\"");
    ASSERT_TRUE(SpinUntil([&] { return client.shown == LoginState::Away; }));
    gateway->Disconnect();
    EXPECT_EQ(gateway->Queue().At(0).text, "/away") << "the presence to restore";
    gateway->RosterReset();
    EXPECT_EQ(gateway->Queue().Count(), 0);
    EXPECT_EQ(client.shown, LoginState::Offline);
}

// Offline pressed while the connection opens: the connect's last step, which queues the join
// and the poll pass on the window thread, comes after the Offline and must not fill the queue
// that the Offline emptied.
TEST_F(GatewayTest, OfflineWhileTheConnectionOpensLeavesTheQueueEmpty)
{
    Account("john", "pw");
    client.roster = {"alice"};
    Create(server.Port());
    // When "Connecting..." goes up, the window thread is kept busy until the connection is open
    // and the connect's last step waits behind it; then the Offline runs, ahead of that step.
    bool offline = false;
    client.onShow = [&] {
        if (client.shown != LoginState::Connecting || offline)
            return;
        offline = true;
        QMetaObject::invokeMethod(
            gateway.get(),
            [&] {
                ASSERT_TRUE(server.WaitForConnections(1, 10s));
                ASSERT_TRUE(WaitUntil([] { return PendingStepsForTests() == 1; }));
                gateway->Disconnect();
                gateway->RosterReset();
            },
            Qt::QueuedConnection);
    };
    gateway->Start();
    ASSERT_TRUE(SpinUntil([&] { return offline && client.shown == LoginState::Offline; }));
    ASSERT_TRUE(SpinUntil([] { return PendingStepsForTests() == 0; })) << "the connect's last step";
    EXPECT_EQ(gateway->Queue().Count(), 0);
    EXPECT_EQ(client.shown, LoginState::Offline);
    EXPECT_TRUE(gateway->Login().IsOffline());
    EXPECT_TRUE(SentCommands().isEmpty());
}

TEST_F(GatewayTest, AReconnectionWhileAwayAsksForAwayAgainAfterTheJoin)
{
    Account("john", "pw");
    Echo();
    Create(server.Port());
    gateway->Start();
    LogIn();
    server.SendLine("1018 INFO \"You are now marked as being away.\"");
    ASSERT_TRUE(SpinUntil([&] { return client.shown == LoginState::Away; }));
    gateway->Reconnect();
    ASSERT_TRUE(SpinUntil([&] { return server.Connections() >= 2; }));
    // The new login queues its join at the head, ahead of the "/away" the disconnect queued.
    ASSERT_TRUE(SpinUntil([&] {
        return gateway->Queue().Count() >= 2 && gateway->Queue().At(0).text == "/join The Void";
    }));
    EXPECT_EQ(gateway->Queue().At(1).text, "/away");
}

// A server that closes the connection before the login's reply (how PvPGN refuses an address)
// is reported like one that could not be opened, in both dialects; with Force it is tried again.
TEST_F(GatewayTest, AServerThatClosesDuringTheLoginIsAFailedConnection)
{
    for (const TDialect dialect : {TDialect::Classic, TDialect::Pvpgn}) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(std::string(DialectSetting(dialect).constData()) +
                         (force ? " with Force" : ""));
            CurrentSettings().Change([&](TSettings& s) {
                s.Dialect = dialect;
                s.Anonymous = false;
                s.User = "alice";
                s.Force = force;
            });
            LoopbackGateway gw;
            FakeClient fake(raw);
            auto g = std::make_unique<TGateway>(fake, gw.Port());
            raw = g.get();
            g->Start();
            ASSERT_TRUE(SpinUntil([&] { return gw.ClientConnected(); }));
            gw.SendBytes("Username: ");
            gw.Disconnect();
            if (force) {
                ASSERT_TRUE(SpinUntil([&] { return gw.Connections() >= 2; }));
                EXPECT_TRUE(fake.errors.isEmpty());
                g->Disconnect();
            } else {
                ASSERT_TRUE(SpinUntil([&] { return !fake.errors.isEmpty(); }));
                EXPECT_EQ(fake.errors, QList<QString>{ConnectFailedText(
                                           "127.0.0.1", TConnectFailure::ClosedDuringLogin)});
                EXPECT_EQ(fake.shown, LoginState::Offline);
                EXPECT_GE(fake.resets, 1);
                ASSERT_TRUE(ConnectionWorkSettles(*g));
                ASSERT_TRUE(gw.WaitUntilNoConnectionPending(kPatience));
                EXPECT_EQ(gw.Connections(), 1) << "no retry without Force";
            }
            g.reset();
            raw = nullptr;
        }
    }
}

// A server that prompts and then says nothing more, or answers the class byte in a tongue of
// its own, never leaves "Connecting..." up for good.
TEST_F(GatewayTest, ALoginThatGetsNoReplyEndsAfterTheLoginTimeout)
{
    TTimings t = Timings();
    t.loginTimeoutMs = 300;
    SetTimings(t);
    CurrentSettings().Change([](TSettings& s) {
        s.Dialect = TDialect::Pvpgn;
        s.Anonymous = false;
        s.User = "alice";
    });
    const QByteArray answers[] = {
        "BOT or Telnet Connection from [127.0.0.1]\r\n\r\nUsername: ",
        QByteArray("\xff\x25\x08\x00\x00\x00\x00\x00\xff\x50", 10),
    };
    for (const QByteArray& answer : answers) {
        LoopbackGateway gw;
        FakeClient fake(raw);
        auto g = std::make_unique<TGateway>(fake, gw.Port());
        raw = g.get();
        g->Start();
        ASSERT_TRUE(SpinUntil([&] { return gw.ClientConnected(); }));
        gw.SendBytes(answer);
        ASSERT_TRUE(SpinUntil([&] { return !fake.errors.isEmpty(); }));
        EXPECT_EQ(fake.errors,
                  QList<QString>{ConnectFailedText("127.0.0.1", TConnectFailure::NoLoginReply)});
        EXPECT_EQ(fake.shown, LoginState::Offline);
        EXPECT_TRUE(SpinUntil([&] { return gw.EndedByClient(1); })) << "closed by this side";
        g.reset();
        raw = nullptr;
    }
}

// The PvPGN login: the class byte, the account's lines, then after "2010 NAME" the join, the
// watch list and the poll pass; the prompts are console lines and nothing else.
TEST_F(GatewayTest, PvpgnLoginSendsTheClassByteThenWatchesTheRosterBeforeThePoll)
{
    CurrentSettings().Change([](TSettings& s) {
        s.Dialect = TDialect::Pvpgn;
        s.Anonymous = false;
        s.User = "alice";
        s.Password = "pw";
    });
    client.roster = {"bob", "Carol"};
    server.SetScript([](const QByteArray& line) {
        return line.startsWith('/') ? QList<QByteArray>{"1018 INFO \"ok\""} : QList<QByteArray>{};
    });
    Create(server.Port());
    gateway->Start();
    ASSERT_TRUE(SpinUntil([&] { return server.Received().size() >= 12; }));
    EXPECT_EQ(server.Received(), QByteArray("\x03"
                                            "alice\r\npw\r\n"));
    server.SendBytes("Username: alice\r\nPassword: \r\n2010 NAME alice\r\n");
    ASSERT_TRUE(SpinUntil([&] { return client.shown == LoginState::Online; }));
    EXPECT_TRUE(client.logged.contains("Username: alice"));
    EXPECT_TRUE(client.logged.contains("Password: "));
    ASSERT_TRUE(WaitForCommands(1, 5));
    const QList<QByteArray> expected = {"/join The Void", "/watch bob", "/watch Carol",
                                        "/whois bob", "/whois Carol"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Commands(1)[i].text, expected[i]) << i;

    // A roster change is told to the server at once, at the head.
    gateway->WatchEntry("dave");
    gateway->UnwatchEntry("bob");
    ASSERT_GE(gateway->Queue().Count(), 2);
    EXPECT_EQ(gateway->Queue().At(0).text, "/unwatch bob");
    EXPECT_EQ(gateway->Queue().At(1).text, "/watch dave");
}

TEST_F(GatewayTest, TheClassicGatewayIsNeverAskedToWatch)
{
    Account("john", "pw");
    client.roster = {"bob"};
    Echo();
    Create(server.Port());
    gateway->Start();
    LogIn();
    ASSERT_TRUE(WaitForCommands(1, 2));
    EXPECT_EQ(Commands(1)[1].text, "/whois bob");
    const int queued = gateway->Queue().Count();
    gateway->WatchEntry("dave");
    gateway->UnwatchEntry("bob");
    EXPECT_EQ(gateway->Queue().Count(), queued);
}

// Without an echo, each reply is read in the context of the command that left last; the same
// reply to two users in a row is taken for each.
TEST_F(GatewayTest, PvpgnRepliesAreReadUnderTheCommandThatLeftLast)
{
    CurrentSettings().Change([](TSettings& s) {
        s.Dialect = TDialect::Pvpgn;
        s.Anonymous = false;
        s.User = "alice";
    });
    client.roster = {"bob", "carol", "dave"};
    server.Answer("/join", {"1007 CHANNEL \"The Void\""});
    server.Answer("/watch", {"1018 INFO \"That user does not exist.\""});
    server.Answer("/whois", {"1018 INFO \"User is offline\""});
    server.Answer("/stats", {"1018 INFO \"dave's record:\"", "1018 INFO \"Normal games: 1-0-0\""});
    Create(server.Port());
    gateway->Start();
    LogIn();
    const QByteArray offline = "1018 INFO \"User is offline\"";
    ASSERT_TRUE(SpinUntil([&] { return client.whois.size() >= 3; }));
    EXPECT_EQ(client.whois.mid(0, 3), (QList<QByteArray>{"bob <- " + offline, "carol <- " + offline,
                                                         "dave <- " + offline}));
    gateway->InsertCommand("/stats dave star", CommandKind::Program);
    ASSERT_TRUE(SpinUntil([&] { return client.stats.size() >= 2; }));
    EXPECT_EQ(client.stats[1], "dave star <- 1018 INFO \"Normal games: 1-0-0\"");
}

TEST_F(GatewayTest, PvpgnFailedLoginsAndAnonymousAccessGoOfflineForGood)
{
    const struct
    {
        QByteArray line; // empty: Anonymous=1, no attempt at all
        QString message;
    } cases[] = {{"Login failed.", kLoginIncorrectText},
                 {"Account has no bot access.", kLoginIncorrectText},
                 {{}, kAccountNeededText}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.constData());
        CurrentSettings().Change([&](TSettings& s) {
            s.Dialect = TDialect::Pvpgn;
            s.Force = true;
            s.Anonymous = c.line.isEmpty();
            s.User = "alice";
        });
        LoopbackGateway gw;
        FakeClient fake(raw);
        auto g = std::make_unique<TGateway>(fake, gw.Port());
        raw = g.get();
        g->Start();
        if (!c.line.isEmpty()) {
            ASSERT_TRUE(SpinUntil([&] { return gw.ClientConnected(); }));
            // The server stays at a new prompt; this side hangs up.
            gw.SendBytes("Username: alice\r\nPassword: \r\n" + c.line + "\r\n\r\nUsername: ");
        }
        ASSERT_TRUE(SpinUntil([&] { return !fake.errors.isEmpty(); }));
        EXPECT_EQ(fake.errors, QList<QString>{c.message});
        EXPECT_EQ(fake.shown, LoginState::Offline);
        ASSERT_TRUE(ConnectionWorkSettles(*g));
        ASSERT_TRUE(gw.WaitUntilNoConnectionPending(kPatience));
        if (c.line.isEmpty()) {
            EXPECT_EQ(gw.Connections(), 0) << "no login attempt";
        } else {
            EXPECT_EQ(gw.Connections(), 1) << "no reconnection, even with Force";
            EXPECT_TRUE(SpinUntil([&] { return gw.EndedByClient(1); }));
        }
        g.reset();
        raw = nullptr;
    }
}

// PvPGN's flood quota: lines go at the pacing while their cost fits the window, and wait for
// it when it does not, so none is dropped.
TEST_F(GatewayTest, PvpgnLongLinesWaitForTheFloodWindow)
{
    TTimings t = Timings();
    t.floodWindowMs = 400;
    SetTimings(t);
    server.Answer("/w", {"1010 WHISPER bob 0010 \"x\""});
    CurrentSettings().Change([](TSettings& s) {
        s.Dialect = TDialect::Pvpgn;
        s.Anonymous = false;
        s.User = "alice";
    });
    Create(server.Port());
    gateway->Start();
    LogIn();
    const QByteArray longLine = "/w bob " + QByteArray(150, 'x'); // 4 units: alone in a window
    for (int i = 0; i < 3; ++i)
        gateway->Queue().AppendCommand(longLine, CommandKind::Program);
    ASSERT_TRUE(SpinUntil([&] { return SentCommands().size() >= 3; }));
    const auto left = SentCommands();
    for (int i = 1; i < 3; ++i)
        EXPECT_GE(left[i].at - left[i - 1].at, 400ms) << i;
}

// A connection that is open to the host asked for is kept; another host, or one that has
// closed it, opens a new one.
TEST(ConnectionObject, OpensAgainOnlyForAnotherHostOrAfterAClose)
{
    LoopbackGateway server;
    TConnection connection(server.Port());
    connection.SetHost("127.0.0.1");
    ASSERT_TRUE(connection.OpenConnection());
    ASSERT_TRUE(SpinUntil([&] { return server.Connections() == 1; }));
    EXPECT_TRUE(connection.OpenConnection());
    EXPECT_TRUE(connection.IsConnected());
    connection.SendLine("same");
    ASSERT_TRUE(SpinUntil([&] { return server.Received(1) == "same\r\n"; }));
    EXPECT_EQ(server.Connections(), 1) << "the same host keeps its connection";

    connection.SetHost("localhost"); // the same address under another name is another host
    ASSERT_TRUE(connection.OpenConnection());
    ASSERT_TRUE(SpinUntil([&] { return server.Connections() == 2; }));
    connection.CloseConnection();
    EXPECT_FALSE(connection.IsConnected());
    ASSERT_TRUE(connection.OpenConnection());
    EXPECT_TRUE(SpinUntil([&] { return server.Connections() == 3; }));
}
