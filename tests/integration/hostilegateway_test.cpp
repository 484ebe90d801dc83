// A gateway that misbehaves, against the real program: the main window and its workers over the
// loopback gateway with shrunk intervals. After each abuse the program must still be whole, and
// recover the way it always does: the response timer reconnects, the queue keeps what was not
// sent, the next login goes on with it.
#include "app/ui/MainUnit.h"
#include "app/ui/StatsWindows.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "conversations/ChatStamp.h"
#include "conversations/HistoryLog.h"
#include "conversations/ShownText.h"
#include "conversations/ui/ChatUnit.h"
#include "conversations/ui/ChatWindows.h"
#include "formats/RtfParser.h"
#include "formats/TextEncoding.h"
#include "gateway/CommandQueue.h"
#include "gateway/Gateway.h"
#include "gateway/Routing.h"
#include "gateway/TcpLineFramer.h"
#include "gateway/ui/ConsoleUnit.h"
#include "support/LoopbackGateway.h"
#include "support/Recorders.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace vorn;
using namespace vorn::test;
using namespace std::chrono_literals;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A literal's bytes, NULs included.
template <std::size_t N> QByteArray Bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

std::int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

QList<QByteArray> Texts(const TCommandQueue& queue)
{
    QList<QByteArray> out;
    for (int i = 0; i < queue.Count(); ++i)
        out.append(queue.At(i).text);
    return out;
}

class HostileGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTimings t;
        t.pacingScale = 0.05; // pauses of 150 to 402 ms
        t.pollIntervalMs = 400;
        t.responseTimeoutMs = 600;
        t.connectTimeoutMs = 5000;
        // Retries after a pause of a few milliseconds: the pauses' growth has a test of its own.
        t.retryFirstMs = 1;
        t.retryMaxMs = 4;
        // No chat window opens by itself: a painted window starts Qt's thread pool, which the
        // thread sanitizer reports.
        t.autoOpenCount = 0;
        SetTimings(t);
        TSettings s;
        s.Gateway = "127.0.0.1";
        CurrentSettings().Assign(s);
        program = MakeTestProgram(dir.path(), &tray, server.Port());
        form = &program->MainForm();
        ASSERT_TRUE(program->Create());
        console = std::make_unique<TConsoleForm>(&form->CommandQueue());
        form->SetConsoleForm(console.get());
    }
    void TearDown() override
    {
        program.reset();
        form = nullptr;
        console.reset();
    }

    void Start(const QList<QByteArray>& roster)
    {
        for (const QByteArray& name : roster) {
            form->LoadEntry(name);
            pass.append("/whois " + name);
        }
        pass.append(kControlMarker);
        form->Gateway().Start();
    }
    // The gateway echoes every command, as the real one does, and answers the whois of some.
    void Echo(QList<QByteArray> except = {})
    {
        server.SetScript([except](const QByteArray& line) {
            return line.startsWith('/') && !except.contains(line) ? QList<QByteArray>{line}
                                                                  : QList<QByteArray>{};
        });
    }
    // Waits for the login lines of a connection and completes the login.
    void LogIn(int connection)
    {
        ASSERT_TRUE(SpinUntil([&] { return server.Received(connection) == "c\r\nanonymous\r\n"; }))
            << "connection " << connection;
        server.SendLine("2010 NAME tester");
        ASSERT_TRUE(
            SpinUntil([&] { return program->Events().ShownLoginState() == LoginState::Online; }));
    }
    QList<QByteArray> Commands(int connection) const
    {
        QList<QByteArray> out;
        for (const auto& l : server.Lines())
            if (l.connection == connection && l.text.startsWith('/'))
                out.append(l.text);
        return out;
    }
    // The queue holds what is left of the poll pass, or a new pass after it: nothing was lost
    // from it and nothing came into it.
    bool QueueHoldsTheRestOfThePass() const
    {
        const QList<QByteArray> queued = Texts(form->CommandQueue());
        for (qsizetype sent = 0; sent <= pass.size(); ++sent) {
            QList<QByteArray> rest = pass.mid(sent);
            if (queued == rest || queued == rest + pass)
                return true;
        }
        return false;
    }
    QList<QByteArray> Logged() const
    {
        QList<QByteArray> out;
        for (int i = 0; i < console->Log().Count(); ++i)
            out.append(console->Log().Line(i).toByteArray());
        return out;
    }
    // A gateway that has gone is noticed by the response timer once a command has gone out
    // into the dead connection; the reconnection logs in afresh. Until that login completes
    // nothing leaves the queue, so what it holds then is exact: the part of the poll pass that
    // had not been sent yet (the commands sent into the dead connection are gone, as any sent
    // command is), followed by a new pass when fewer than 4 entries were left.
    void ExpectReconnectionKeepsTheRestOfThePass(int connection)
    {
        ASSERT_TRUE(SpinUntil([&] { return server.Connections() >= connection; }));
        ASSERT_TRUE(SpinUntil([&] {
            if (server.Received(connection) != "c\r\nanonymous\r\n")
                return false;
            const QList<QByteArray> queued = Texts(form->CommandQueue());
            for (qsizetype sent = 0; sent <= pass.size(); ++sent) {
                QList<QByteArray> rest = pass.mid(sent);
                if (rest.size() < 4)
                    rest += pass;
                if (queued == rest)
                    return true;
            }
            return false;
        })) << "queue: "
            << Texts(form->CommandQueue()).join(", ").constData();
        EXPECT_EQ(program->Events().ShownLoginState(), LoginState::Connecting);
        QList<QByteArray> expected = Texts(form->CommandQueue());
        expected.removeAll(kControlMarker);
        expected = expected.mid(0, 3);
        LogIn(connection);
        ASSERT_TRUE(SpinUntil([&] { return Commands(connection).size() >= expected.size(); }));
        EXPECT_EQ(Commands(connection).mid(0, expected.size()), expected)
            << "the queue leaves in its order on the new connection";
        EXPECT_TRUE(messages.messages.isEmpty()) << "recovering needs no message box";
    }

    const TTimingsGuard timingsGuard;
    const TSettingsGuard settingsGuard;
    QTemporaryDir dir;
    LoopbackGateway server;
    RecordingTray tray;
    MessageRecorder messages;
    std::unique_ptr<TProgram> program;
    TMainForm* form = nullptr;
    std::unique_ptr<TConsoleForm> console;
    QList<QByteArray> pass; // the poll pass over the roster, as queued
};

} // namespace

TEST_F(HostileGateway, AHundredMebibytesWithoutALineEndCostNoMoreThanTheLineCap)
{
    Start({});
    LogIn(1);
    const QByteArray mebibyte(1 << 20, 'x');
    const std::int64_t before = ResidentBytes();
    std::int64_t peak = before;
    for (int i = 0; i < 100; ++i)
        server.SendBytes(mebibyte); // shared, not copied
    ASSERT_TRUE(SpinUntil([&] {
        peak = std::max(peak, ResidentBytes());
        return server.WaitUntilSent(0ms);
    }));
    server.SendLine("");
    server.SendLine("1018 INFO \"after\"");
    ASSERT_TRUE(SpinUntil([&] { return Logged().contains("1018 INFO \"after\""); }));
    peak = std::max(peak, ResidentBytes());

    const QList<QByteArray> logged = Logged();
    const QByteArray& longLine = logged[logged.size() - 2];
    EXPECT_EQ(longLine.size(), TTcpLineFramer::MaxLineBytes) << "the line comes out cut to the cap";
    EXPECT_EQ(longLine.count('x'), longLine.size());
    std::printf("resident memory grew by %.1f MiB while 100 MiB came without a line end\n",
                double(peak - before) / double(1 << 20));
    // The cap, the socket's buffers and what a sanitizer's allocator holds back come to about
    // 3 MiB (11 MiB under the sanitizers); a line that was kept would be 100 MiB.
    EXPECT_LT(peak - before, 24 << 20) << "resident memory grew by " << (peak - before) << " bytes";
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(program->Events().ShownLoginState(), LoginState::Online);
    EXPECT_TRUE(QueueHoldsTheRestOfThePass()) << Texts(form->CommandQueue()).join(", ").constData();
}

TEST_F(HostileGateway, NulAndFfBytesReachTheRosterAndTheConsoleByteForByte)
{
    const QByteArray name = Bytes("n\0a\xff");
    const QByteArray reply =
        Bytes("1018 INFO \"n\0a\xff is using W\0\xff in the channel C\0h\xff\r.\"");
    const QByteArray lone = Bytes("lone\nLF and lone\rCR\0\xfe\xff");
    Start({name});
    server.SetScript([&](const QByteArray& line) -> QList<QByteArray> {
        if (line == "/whois " + name)
            return {line, reply, lone};
        return {};
    });
    LogIn(1);
    ASSERT_TRUE(SpinUntil([&] { return form->Roster().At(0).presence == TPresence::Online; }));
    const TRosterEntry& entry = form->Roster().At(0);
    EXPECT_EQ(entry.name, name);
    EXPECT_EQ(entry.program, Bytes("W\0\xff"));
    EXPECT_EQ(entry.place, Bytes("channel: C\0h\xff\r"));
    ASSERT_TRUE(SpinUntil([&] { return Logged().size() >= 4; }));
    EXPECT_EQ(Logged().mid(1, 3), (QList<QByteArray>{"/whois " + name, reply, lone}));
    EXPECT_EQ(Commands(1).value(0), "/whois " + name) << "and the same bytes went out";
    EXPECT_TRUE(QueueHoldsTheRestOfThePass()) << Texts(form->CommandQueue()).join(", ").constData();
}

// A name the gateway sent (a whisper's sender, added to the roster) and a password from
// Vorn.ini may hold a lone CR or LF; on the wire each would end the line early and make the rest
// a command of its own.
TEST_F(HostileGateway, LineBreaksInANameOrThePasswordNeverMakeALineOfTheirOwn)
{
    TSettings s = CurrentSettings().Snapshot();
    s.Anonymous = false;
    s.User = "me\n/quit";
    s.Password = "pass\r\n/quit\r";
    CurrentSettings().Assign(s);
    Start({"bad\n/quit", "worse\r\n/quit"});
    Echo();
    ASSERT_TRUE(SpinUntil([&] { return server.Received(1).count("\r\n") >= 3; }));
    EXPECT_EQ(server.Received(1), "c\r\nme /quit\r\npass  /quit \r\n");
    server.SendLine("2010 NAME me");
    ASSERT_TRUE(SpinUntil([&] { return Commands(1).size() >= 3; }));
    EXPECT_EQ(Commands(1).mid(0, 3),
              (QList<QByteArray>{"/join The Void", "/whois bad /quit", "/whois worse  /quit"}));
    for (const auto& l : server.Lines())
        EXPECT_FALSE(l.text.startsWith("/quit")) << "a line of its own: " << l.text.constData();
}

TEST_F(HostileGateway, AFloodOfLinesIsReadInOrderWhileTheWindowThreadKeepsAnswering)
{
    Start({"alice"});
    Echo();
    server.Answer("/whois alice",
                  {"/whois alice", "1018 INFO \"alice is using X in the channel V.\""});
    LogIn(1);
    ASSERT_TRUE(SpinUntil([&] { return form->Roster().At(0).presence == TPresence::Online; }));

    // 100,000 lines a second, each one different, for three seconds (half a second under the
    // sanitizers, which slow the reading down tenfold); VORN_FLOOD_SECONDS asks for another length.
    constexpr int kPerBatch = 1000; // every 10 ms
    const double seconds = qEnvironmentVariableIsSet("VORN_FLOOD_SECONDS")
                               ? qEnvironmentVariable("VORN_FLOOD_SECONDS").toDouble()
                               : (kSanitized ? 0.5 : 3.0);
    const int kBatches = std::max(1, int(seconds * 100));
    const int kTotal = kPerBatch * kBatches;
    const auto floodLine = [](int i) -> QByteArray {
        const QByteArray n = QByteArray::number(i);
        return i % 10 == 0 ? "1004 WHISPER alice 0000 \"m" + n + '"'
                           : "1002 JOIN u" + n + " 0010 [W3XP]";
    };
    int read = 0;
    int outOfOrder = 0;
    QObject::connect(&program->Events(), &TGatewayEvents::lineReceived,
                     [&](const QByteArray& line) {
                         if (line.startsWith("/") || line.startsWith("1018 INFO"))
                             return; // the poll pass goes on meanwhile
                         if (read < kTotal && line != floodLine(read))
                             ++outOfOrder;
                         ++read;
                     });
    std::thread flood([&] {
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < kBatches; ++b) {
            QByteArray batch;
            for (int i = b * kPerBatch; i < (b + 1) * kPerBatch; ++i)
                batch += floodLine(i) + "\r\n";
            server.SendBytes(batch);
            next += 10ms;
            std::this_thread::sleep_until(next);
        }
    });
    int ticksWhileFlooded = 0;
    QTimer heartbeat;
    heartbeat.setInterval(20);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (read < kTotal)
            ++ticksWhileFlooded;
    });
    heartbeat.start();
    // The window thread runs its event loop as the program does, not a test's polling spin.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (read >= kTotal)
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(kGenerousGuard, &loop, &QEventLoop::quit);
    loop.exec();
    const bool done = read >= kTotal;
    flood.join();
    ASSERT_TRUE(done) << "read " << read << " of " << kTotal;
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_GE(ticksWhileFlooded, 10) << "the window thread's timers ran during the flood";
    std::printf("flood of %d lines read in %d heartbeats of 20 ms\n", kTotal, ticksWhileFlooded);
    EXPECT_TRUE(QueueHoldsTheRestOfThePass()) << Texts(form->CommandQueue()).join(", ").constData();

    // Still the same connection, still answering.
    const qsizetype asked = Commands(1).count("/whois alice");
    form->CommandQueue().InsertCommand("/whois alice", CommandKind::Program);
    ASSERT_TRUE(SpinUntil([&] { return Commands(1).count("/whois alice") > asked; }));
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(HostileGateway, AGatewayThatGoesInTheMiddleOfALineIsReconnected)
{
    Start({"alice"});
    Echo({"/whois alice"});
    LogIn(1);
    ASSERT_TRUE(SpinUntil([&] { return Commands(1).contains("/whois alice"); }));
    server.SendLine("/whois alice");
    server.SendBytes("1018 INFO \"alice is using War");
    server.Disconnect();
    // What had come of the line is read as a line when the stream ends.
    ASSERT_TRUE(SpinUntil([&] { return Logged().contains("1018 INFO \"alice is using War"); }));
    Echo();
    ExpectReconnectionKeepsTheRestOfThePass(2);
}

TEST_F(HostileGateway, AGatewayThatGoesInTheMiddleOfAPollPassIsReconnected)
{
    Start({"a", "b", "c", "d", "e", "f", "g", "h"});
    Echo({"/whois b"});
    LogIn(1);
    ASSERT_TRUE(SpinUntil([&] { return Commands(1).contains("/whois b"); }));
    server.SendLine("/whois b");
    server.Disconnect();
    Echo();
    ExpectReconnectionKeepsTheRestOfThePass(2);
}

TEST_F(HostileGateway, AGatewayThatGoesRightAfterTheLoginIsReconnected)
{
    Start({"a", "b"});
    Echo();
    ASSERT_TRUE(SpinUntil([&] { return server.Received(1) == "c\r\nanonymous\r\n"; }));
    server.SendLine("2010 NAME tester");
    server.Disconnect();
    ASSERT_TRUE(
        SpinUntil([&] { return program->Events().ShownLoginState() == LoginState::Online; }));
    ExpectReconnectionKeepsTheRestOfThePass(2);
}

TEST_F(HostileGateway, AWhisperLineCutAnywhereIsOnlyAShorterLine)
{
    // From a user outside the roster: a whisper from a watched user would mark the entry and
    // leave it out of the poll pass this test checks after the reconnection.
    const QByteArray whisper = "1004 WHISPER carol 0000 \"hello \\\"there\\\"\"";
    const QByteArray sent = "1010 WHISPER bob 0010 \"x\"";
    for (const QByteArray& line : {whisper, sent}) {
        for (qsizetype cut = 0; cut <= line.size(); ++cut) {
            const QByteArray part = line.first(cut);
            EXPECT_EQ(RouteLine(part, "/stats"),
                      part.startsWith("1004 WHISPER") || part.startsWith("1010 WHISPER")
                          ? Route::Whisper
                          : Route::Nothing)
                << part.constData();
        }
    }

    Start({"alice"});
    Echo();
    LogIn(1);
    QList<QByteArray> parts;
    for (const QByteArray& line : {whisper, sent}) {
        for (qsizetype cut = 1; cut <= line.size(); ++cut) {
            parts.append(line.first(cut));
            server.SendLine(parts.back());
        }
    }
    // And one cut by the connection itself.
    server.SendBytes(whisper.first(20));
    server.Disconnect();
    parts.append(whisper.first(20));
    const auto cutLines = [&] {
        QList<QByteArray> logged = Logged();
        logged.removeIf([](const QByteArray& l) {
            return l.isEmpty() || l.startsWith('/') || l.startsWith("2010 NAME");
        });
        return logged;
    };
    ASSERT_TRUE(SpinUntil([&] { return cutLines().size() >= parts.size(); }))
        << cutLines().size() << " of " << parts.size() << " lines read";
    const QList<QByteArray> logged = cutLines();
    EXPECT_EQ(logged, parts) << "every cut line as it came, and nothing else";
    ExpectReconnectionKeepsTheRestOfThePass(2);
}

TEST_F(HostileGateway, AWhoisEchoWithAMebibyteArgumentIsHarmless)
{
    Start({"alice"});
    Echo();
    LogIn(1);
    const QByteArray huge(1 << 20, 'a');
    // The first echo fits the line cap whole and becomes the reply context as it is; the others
    // come cut to the cap.
    const QByteArray wholeUnderTheCap(
        TTcpLineFramer::MaxLineBytes - qsizetype(sizeof "/whois ") + 1, 'b');
    for (const QByteArray& argument : {wholeUnderTheCap, huge, "alice" + huge, "alice " + huge}) {
        server.SendLine("/whois " + argument);
        server.SendLine("1018 INFO \"" + argument + " is away (" + argument + ")\"");
    }
    server.SendLine("/whois alice");
    server.SendLine("1018 INFO \"alice is refusing messages (busy)\"");
    ASSERT_TRUE(SpinUntil([&] { return form->Roster().At(0).presence == TPresence::Dnd; }));
    EXPECT_EQ(form->Roster().At(0).dndMessage, "busy");
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_TRUE(QueueHoldsTheRestOfThePass()) << Texts(form->CommandQueue()).join(", ").constData();
}

// A whisper as long as the line cap, and an echo of our own text of 100,000 bytes, from a
// watched user (whose window stays hidden): the window shows each cut with its mark, the
// history log gets both whole.
TEST_F(HostileGateway, AWhisperAsLongAsTheLineCapIsShownCutAndLoggedWhole)
{
    Start({"alice"});
    Echo();
    LogIn(1);
    const QByteArray prefix = "1004 WHISPER alice 0010 \"";
    const QByteArray received(TTcpLineFramer::MaxLineBytes - prefix.size() - 1, 'x');
    const QByteArray sent = QByteArray(100000, 'y') + " end";
    server.SendLine(prefix + received + '"');
    server.SendLine("1010 WHISPER alice 0010 \"" + sent + '"');
    // A watched user's conversation waits as data until the Chat command opens it.
    ASSERT_TRUE(SpinUntil([&] {
        const TConversation* waiting = program->ChatWindows().Waiting("alice");
        return waiting && waiting->entries.size() == 2;
    }));
    TChatForm* w = program->ChatWindows().Open("alice"); // hidden: nothing is painted
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->ChatMemo()->document()->blockCount(), 6);
    const QTextDocument& shown = *w->ChatMemo()->document();
    EXPECT_EQ(shown.findBlockByNumber(3).text(),
              QString(kShownTextBytes, QLatin1Char('x')) +
                  TextCutMark(received.size() - kShownTextBytes));
    EXPECT_EQ(shown.findBlockByNumber(5).text(), QString(kShownTextBytes, QLatin1Char('y')) +
                                                     TextCutMark(sent.size() - kShownTextBytes));

    const QString history = dir.filePath(QStringLiteral("history"));
    ASSERT_TRUE(QDir().mkpath(history));
    ASSERT_TRUE(w->close());
    QFile log(HistoryFilePath(history, "alice"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const TRtfDocument written = ParseRtf(log.readAll());
    ASSERT_EQ(written.paragraphs.size(), 6);
    EXPECT_TRUE(written.paragraphs[3].Text() == QString::fromLatin1(received))
        << written.paragraphs[3].Text().size() << " characters logged";
    EXPECT_TRUE(written.paragraphs[5].Text() == QString::fromLatin1(sent))
        << written.paragraphs[5].Text().size() << " characters logged";
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(server.Connections(), 1);
}

// In UTF-8, a whisper as long as the line cap of characters, bytes that start nothing and
// sequences no decoder may take: the window cuts it between two characters, the log keeps every
// character and stand-in, and a whisper that ends in half a character still shows.
TEST_F(HostileGateway, AUtf8WhisperOfBrokenSequencesIsCutBetweenCharactersAndLoggedWhole)
{
    CurrentSettings().Change([](TSettings& s) { s.Encoding = TTextEncoding::Utf8; });
    Start({"alice"});
    Echo();
    LogIn(1);
    const QByteArray prefix = "1004 WHISPER alice 0010 \"";
    // Three bytes that are no character, then three-byte characters: the limit falls on the
    // first byte of one of them.
    const qsizetype size = TTcpLineFramer::MaxLineBytes - prefix.size() - 1;
    QByteArray received = "\xff\xc0\xaf";
    while (received.size() + 6 <= size)
        received += "\xe4\xb8\xad";
    received += QByteArray(size - 3 - received.size(), 'x');
    received += "\xed\xa0\x80"; // a surrogate, as UTF-8 may not carry it
    ASSERT_EQ(kShownTextBytes % 3, 1);
    server.SendLine(prefix + received + '"');
    server.SendLine(prefix + "half \xe4\xb8\"");
    ASSERT_TRUE(SpinUntil([&] {
        const TConversation* waiting = program->ChatWindows().Waiting("alice");
        return waiting && waiting->entries.size() == 2;
    }));
    TChatForm* w = program->ChatWindows().Open("alice");
    ASSERT_NE(w, nullptr);
    const QTextDocument& shown = *w->ChatMemo()->document();
    ASSERT_EQ(shown.blockCount(), 6);
    const qsizetype cut = kShownTextBytes - 1;
    EXPECT_TRUE(shown.findBlockByNumber(3).text() ==
                DecodeText(received.first(cut), TTextEncoding::Utf8) +
                    TextCutMark(received.size() - cut));
    EXPECT_EQ(shown.findBlockByNumber(5).text(), QStringLiteral("half \uF7E4\uF7B8"));

    const QString history = dir.filePath(QStringLiteral("history"));
    ASSERT_TRUE(QDir().mkpath(history));
    ASSERT_TRUE(w->close());
    QFile log(HistoryFilePath(history, "alice"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const TRtfDocument written = ParseRtf(log.readAll());
    ASSERT_EQ(written.paragraphs.size(), 6);
    const QString whole = written.paragraphs[3].Text();
    EXPECT_TRUE(whole == DecodeText(received, TTextEncoding::Utf8))
        << whole.size() << " characters logged";
    EXPECT_EQ(EncodeText(whole, TTextEncoding::Utf8), received) << "every byte comes back";
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(server.Connections(), 1);
}

// A PvPGN server's abuses: garbage after the login's reply, notices of a mebibyte, for a name
// not in the roster, in another letter case, or whispered by someone else. Nothing crashes, no
// notice opens a window or marks a message, and only the notices that are the server's own,
// about a watched user, change a presence.
TEST_F(HostileGateway, PvpgnNoticesAndGarbageChangeOnlyWhatTheyMayChange)
{
    CurrentSettings().Change([](TSettings& s) {
        s.Dialect = TDialect::Pvpgn;
        s.Anonymous = false;
        s.User = "me";
    });
    server.SetScript([](const QByteArray&) { return QList<QByteArray>{}; });
    // Mallory on the roster too: a whisper from a user outside it would show its window, and a
    // painted window starts Qt's thread pool, which the thread sanitizer run cannot see into.
    for (const char* name : {"Alice", "bob", "mallory"})
        form->LoadEntry(name);
    form->Gateway().Start();
    ASSERT_TRUE(SpinUntil([&] { return server.Received(1).size() >= 4; }));
    const QByteArray huge(1 << 20, 'x');
    server.SendBytes("Username: me\r\nPassword: \r\n2010 NAME me" + Bytes("\0\xff garbage") +
                     "\r\n" + Bytes("\xff\x25\x08\0\0\0\0\0") + "\r\n");
    ASSERT_TRUE(
        SpinUntil([&] { return program->Events().ShownLoginState() == LoginState::Online; }));
    TRosterModel& roster = form->Roster();
    roster.SetPresence(0, TPresence::Offline);
    roster.SetPresence(1, TPresence::Offline);
    const QByteArray abuses[] = {
        "Watched user " + huge + " has left PvPGN Realm",
        "1004 WHISPER " + huge + " 0010 \"Watched user " + huge + " has entered PvPGN Realm.\"",
        "1004 WHISPER zed 0010 \"Watched user zed has entered PvPGN Realm.\"",
        "Watched user zed has left PvPGN Realm",
        "Watched user bob has left",
        "1004 WHISPER mallory 0010 \"Watched user bob has entered PvPGN Realm.\"",
    };
    for (const QByteArray& line : abuses)
        server.SendLine(line);
    // A line after them all: once it is read, they have been.
    server.SendLine("1004 WHISPER alice 0010 \"Watched user alice has entered PvPGN Realm.\"");
    ASSERT_TRUE(SpinUntil([&] { return roster.At(0).presence == TPresence::Online; }))
        << "the watched user in the server's letter case";
    EXPECT_EQ(roster.At(1).presence, TPresence::Offline) << "bob: only forgeries about him";
    // Mallory's whisper is a whisper, in a conversation of mallory's waiting for the Chat
    // command; no other conversation began, and no window opened.
    EXPECT_EQ(roster.At(roster.FindEntry("mallory")).presence, TPresence::NewMessage);
    const TChatWindows& chats = program->ChatWindows();
    ASSERT_NE(chats.Waiting("mallory"), nullptr);
    EXPECT_EQ(chats.Waiting("mallory")->entries.size(), 1);
    for (const QByteArray& other : {huge, QByteArray("zed"), QByteArray("bob")})
        EXPECT_EQ(chats.Waiting(other), nullptr) << other.left(20).toStdString();
    EXPECT_EQ(chats.ListedCount(), 0);
    EXPECT_TRUE(chats.Windows().isEmpty());
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(server.Connections(), 1);
}

// Exit in the middle of a stream of lines: the workers are stopped and joined before the
// windows they hand their steps to are destroyed.
TEST_F(HostileGateway, ExitStopsTheWorkersBeforeTheWindowsGo)
{
    // Alice's conversation is written at the exit: its folder is there.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("history")));
    Start({"alice"});
    Echo();
    LogIn(1);
    QByteArray burst;
    for (int i = 0; i < 20000; ++i)
        burst += "1004 WHISPER alice 0010 \"line " + QByteArray::number(i) + "\"\r\n";
    server.SendBytes(burst);
    ASSERT_TRUE(SpinUntil([&] { return Logged().size() > 100; })) << "the stream is being read";
    form->Exit();
    ASSERT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Gateway().WorkersStopped());
    EXPECT_TRUE(messages.messages.isEmpty());
}

// Whispers from hundreds of names outside the roster make no window: each conversation waits as
// data in the list, with its count, and the window made for one later shows its whispers in
// order, stamped when they came.
TEST_F(HostileGateway, ABurstOfWhispersFromNewNamesWaitsAsDataInTheList)
{
    Start({});
    Echo();
    LogIn(1);
    constexpr int kNames = 200;
    const auto name = [](int i) { return "stranger" + QByteArray::number(i); };
    for (int i = 0; i < kNames; ++i) {
        for (int k = 0; k <= i % 2; ++k)
            server.SendLine("1004 WHISPER " + name(i) + " 0010 \"hello " + QByteArray::number(k) +
                            "\"");
    }
    const TChatWindows& chats = program->ChatWindows();
    ASSERT_TRUE(SpinUntil([&] {
        const TConversation* last = chats.Waiting(name(kNames - 1));
        return last && last->entries.size() == 2;
    }));
    EXPECT_LE(chats.Windows().size(), Timings().autoOpenCount);
    ASSERT_EQ(chats.ListedCount(), kNames);
    const QList<const TConversation*> listed = chats.Listed(kNames);
    for (int i = 0; i < kNames; ++i) {
        EXPECT_EQ(listed[i]->user, name(i));
        EXPECT_EQ(listed[i]->Whispers(), i % 2 + 1) << i;
    }

    const TConversation waiting = *chats.Waiting(name(7));
    TChatForm* w = program->ChatWindows().Open(name(7)); // hidden: nothing is painted
    EXPECT_EQ(chats.ListedCount(), kNames - 1);
    const QChar separator = TimeSeparator(QLocale::system());
    QStringList expected{ConversationHeader(ChatStamp(waiting.openedAt, separator)), QString()};
    for (const TConversationEntry& e : waiting.entries)
        expected << QString::fromLatin1(name(7) + " (") + ChatStamp(e.at, separator) +
                        QLatin1Char(')')
                 << QString::fromLatin1(e.text);
    EXPECT_EQ(w->ChatMemo()->document()->toPlainText().split(QLatin1Char('\n')), expected);
    EXPECT_EQ(expected.last(), "hello 1");
    delete w;
}

// Statistics replies for a user no query of ours was about open no window: the gateway's echo
// of a "/stats" it made up is not a query of ours.
TEST_F(HostileGateway, StatisticsRepliesForAUserNeverAskedAboutOpenNoWindow)
{
    Start({});
    Echo();
    LogIn(1);
    for (int i = 0; i < 50; ++i) {
        const QByteArray user = "victim" + QByteArray::number(i);
        server.SendLine("/stats " + user + " star");
        server.SendLine("1018 INFO \"" + user + "'s record:\"");
        server.SendLine("1018 INFO \"Normal games: 1-2-0\"");
    }
    // A line after them all: once it is read, they have been.
    server.SendLine("1004 WHISPER marker 0010 \"done\"");
    ASSERT_TRUE(SpinUntil([&] { return program->ChatWindows().Waiting("marker") != nullptr; }));
    EXPECT_EQ(program->StatsWindows().Count(), 0);
    EXPECT_TRUE(messages.messages.isEmpty());
}

// Address-like text from the gateway: only http and https become links, each leading exactly
// where its text says, none cut short by the window's cut; markup stays text; and the same
// holds for the conversation shown again above the next one.
TEST_F(HostileGateway, OnlyWebAddressesInWhispersBecomeLinksNewOrEarlier)
{
    Start({"alice"});
    Echo();
    LogIn(1);
    const QByteArray prefix = "1004 WHISPER alice 0010 \"";
    const QByteArray longAddress =
        "http://long.example/" +
        QByteArray(TTcpLineFramer::MaxLineBytes - prefix.size() - 1 - 20, 'a');
    const QList<QByteArray> texts = {
        "javascript:alert(1) file:///etc/passwd data:text/html,x www.example.com",
        "<a href='http://evil.example/'>http://shown.example</a>",
        "\x01http://ctl.example\x7f"
        "\xa0https://nbsp.example/\xe9t\xe9",
        longAddress,
    };
    for (const QByteArray& t : texts)
        server.SendLine(prefix + t + '"');
    ASSERT_TRUE(SpinUntil([&] {
        const TConversation* waiting = program->ChatWindows().Waiting("alice");
        return waiting && waiting->entries.size() == texts.size();
    }));
    const auto links = [](const TChatForm* w) {
        QStringList out;
        const QTextDocument& doc = *w->ChatMemo()->document();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isAnchor())
                    out << it.fragment().text() + QStringLiteral(" > ") + f.anchorHref();
            }
        }
        return out;
    };
    const QStringList expected = {
        QStringLiteral("http://evil.example/ > http://evil.example/"),
        QStringLiteral("http://shown.example > http://shown.example"),
        QStringLiteral("http://ctl.example > http://ctl.example"),
        QStringLiteral("https://nbsp.example/\u00e9t\u00e9 > https://nbsp.example/%C3%A9t%C3%A9"),
    };
    TChatForm* w = program->ChatWindows().Open("alice"); // hidden: nothing is painted
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(links(w), expected);
    EXPECT_EQ(w->ChatMemo()->document()->findBlockByNumber(5).text(),
              QStringLiteral("<a href='http://evil.example/'>http://shown.example</a>"));

    const QString history = dir.filePath(QStringLiteral("history"));
    ASSERT_TRUE(QDir().mkpath(history));
    ASSERT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    server.SendLine(prefix + "again" + '"');
    ASSERT_TRUE(SpinUntil([&] { return program->ChatWindows().Waiting("alice") != nullptr; }));
    TChatForm* again = program->ChatWindows().Open("alice");
    ASSERT_EQ(again->EarlierBlocks(), 1 + 2 * 4 + 1);
    EXPECT_EQ(links(again), expected);
    ASSERT_TRUE(again->close());
    EXPECT_TRUE(messages.messages.isEmpty());
}
