#include "gateway/TcpLineFramer.h"
#include "platform/TcpClient.h"
#include "support/LineClient.h"
#include "support/LoopbackGateway.h"
#include "support/ReservedPort.h"
#include "support/SpinUntil.h"

#include <QFile>
#include <arpa/inet.h>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using vorn::TFramedLine;
using vorn::TTcpClient;
using vorn::TTcpLine;
using vorn::TTcpLineFramer;
using vorn::TTcpOpenResult;
using vorn::test::LineClient;
using vorn::test::LoopbackGateway;
using vorn::test::ReservedPort;

namespace {

// The thread of this process is waiting in poll(), as a read with nothing to read does; the
// system tells the call a thread is blocked in by its number.
bool BlockedInPoll(pid_t thread)
{
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const long call = file.readAll().split(' ').front().toLong(&ok);
    return ok && (call == SYS_poll || call == SYS_ppoll);
}

// Only a guard against a hang; a working client never comes near it.
constexpr auto Patience = 20s;
// Taken from the framer itself, so the sizes built from it below follow when the limit is changed.
constexpr qsizetype Cap = TTcpLineFramer::MaxLineBytes;

// The size is given because a QByteArray made from a bare pointer would stop at the first NUL, and
// several tests send NULs.
QByteArray bytes(const char* text, qsizetype size)
{
    return QByteArray(text, size);
}

class TcpClientTest : public ::testing::Test
{
protected:
    // The client's connect can succeed before the gateway has accepted, so the second wait makes
    // sure the gateway knows the connection before a test sends or disconnects through it.
    void connect()
    {
        ASSERT_EQ(client.Open("127.0.0.1", gateway.Port(), 5s), TTcpOpenResult::Connected);
        ASSERT_TRUE(gateway.WaitForConnections(1, Patience));
    }

    // Reads until the end of the stream; the last element is the read that reported it.
    std::vector<TTcpLine> readToEnd()
    {
        // Needs a stream that ends, since ReadLine blocks on an open, idle one. The limit of 100
        // reads stops the loop if the client keeps returning lines without reporting the end.
        std::vector<TTcpLine> lines;
        do
            lines.push_back(client.ReadLine());
        while (!lines.back().endOfStream && lines.size() < 100);
        return lines;
    }

    LoopbackGateway gateway;
    LineClient client;
};

TEST_F(TcpClientTest, SendsExactlyTheGivenBytes)
{
    connect();
    // Eight bytes holding one CR LF, then a NUL, an FF, a lone CR and a lone LF, to show that Send
    // adds, drops and translates nothing.
    const QByteArray raw = bytes("c\r\n\x00\xff\rx\n", 8);
    ASSERT_TRUE(client.Send(raw));
    ASSERT_TRUE(client.SendLine("anonymous"));
    ASSERT_TRUE(client.SendLine(bytes("\x00n\xe9\xff", 4)));
    ASSERT_TRUE(client.SendLine(""));

    // 8 + 11 + 6 + 2 = 27 bytes: SendLine adds CR LF to each text, and the empty line is just
    // those two bytes.
    const QByteArray expected = raw + "anonymous\r\n" + bytes("\x00n\xe9\xff\r\n", 6) + "\r\n";
    ASSERT_TRUE(gateway.WaitForBytes(expected.size(), Patience));
    EXPECT_EQ(gateway.Received(), expected);
    EXPECT_EQ(gateway.Received().left(3), QByteArrayLiteral("\x63\x0d\x0a"));
    // The raw block ends without a CR LF, so its last five bytes run into "anonymous" and form one
    // line with it.
    const QList<QByteArray> lines{"c", bytes("\x00\xff\rx\n", 5) + "anonymous",
                                  bytes("\x00n\xe9\xff", 4), ""};
    EXPECT_EQ(gateway.LineTexts(), lines);
}

// One stream with the lines it must give. The chunk borders are part of the case: they put a CR,
// or half a line, at the end of a read.
struct FramingCase
{
    const char* name;
    std::vector<QByteArray> chunks; // as they arrive, the stream ends after the last
    std::vector<QByteArray> lines;  // complete lines read
    QByteArray rest;                // what the read that reports the end gives
};

// Only CR directly followed by LF ends a line, so a CR at the end of a chunk has to be held until
// the next byte decides. In CrAtChunkEndThenCr the held CR turns out to be text and the second one
// pairs with the LF, which gives "abc\r".
const FramingCase framingCases[] = {
    {"WholeLines", {"one\r\ntwo\r\n"}, {"one", "two"}, ""},
    {"EmptyLines", {"\r\n\r\nx\r\n"}, {"", "", "x"}, ""},
    {"LineSplitAcrossReads", {"hel", "lo wor", "ld\r\n"}, {"hello world"}, ""},
    {"LoneLfIsText", {"a\nb\r\n"}, {"a\nb"}, ""},
    {"LoneCrIsText", {"a\rb\r\n"}, {"a\rb"}, ""},
    {"CrLfSplitBetweenReads", {"abc\r", "\ndef\r\n"}, {"abc", "def"}, ""},
    {"CrAtChunkEndThenText", {"abc\r", "x\r\n"}, {"abc\rx"}, ""},
    {"CrAtChunkEndThenCr", {"abc\r", "\r\n"}, {"abc\r"}, ""},
    {"CrLfInThreeReads", {"x", "\r", "\n"}, {"x"}, ""},
    {"LfBeforeCr", {"a\n\rb\r\n"}, {"a\n\rb"}, ""},
    {"NulAndFfPassUnchanged",
     {bytes("\x00z\xff\r\n\xff\x00\r\n", 9)},
     {bytes("\x00z\xff", 3), bytes("\xff\x00", 2)},
     ""},
    {"UnfinishedLineAtEnd", {"done\r\npart", "ial"}, {"done"}, "partial"},
    {"LoneCrAtEnd", {"tail\r"}, {}, "tail\r"},
};

class Framing : public TcpClientTest, public ::testing::WithParamInterface<FramingCase>
{
};

TEST_P(Framing, FramerGivesTheLines)
{
    const FramingCase& c = GetParam();
    TTcpLineFramer framer;
    std::vector<QByteArray> lines;
    for (const QByteArray& chunk : c.chunks) {
        QByteArrayView rest(chunk);
        // Feed hands out at most one line per call and returns how many bytes it took, so a chunk
        // with two lines needs further calls. The optional is made anew each round, so a line
        // cannot be counted twice.
        while (!rest.isEmpty()) {
            std::optional<TFramedLine> line;
            rest = rest.sliced(framer.Feed(rest, line));
            if (line) {
                EXPECT_FALSE(line->truncated);
                lines.push_back(line->text);
            }
        }
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(framer.Finish().text, c.rest);
    // The first Finish has handed over the rest and emptied the framer, so a second one finds
    // nothing.
    EXPECT_EQ(framer.Finish().text, QByteArray());
}

TEST_P(Framing, ClientReadsTheLines)
{
    const FramingCase& c = GetParam();
    connect();
    for (const QByteArray& chunk : c.chunks) {
        gateway.SendBytes(chunk);
        // Gives the client the chance to read each chunk by itself; the lines must come out
        // the same whether it does or not.
        ASSERT_TRUE(gateway.WaitUntilSent(Patience));
        std::this_thread::sleep_for(5ms);
    }
    // The gateway closes before the client's first read, so this also shows that data already sent
    // is delivered ahead of the end.
    gateway.Disconnect();

    const std::vector<TTcpLine> read = readToEnd();
    // One more than the complete lines, for the read that reports the end. It must hold before the
    // loop indexes into the result.
    ASSERT_EQ(read.size(), c.lines.size() + 1);
    for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(read[i].text, c.lines[i]) << "line " << i;
        EXPECT_FALSE(read[i].endOfStream);
        EXPECT_FALSE(read[i].truncated);
    }
    EXPECT_EQ(read.back().text, c.rest);
}

// The case name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(CrLf, Framing, ::testing::ValuesIn(framingCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct CapCase
{
    const char* name;
    qsizetype length; // of the line as sent
    bool crLfSplit;   // CR LF arrives in two pieces, at the cap
};

class LineCap : public ::testing::TestWithParam<CapCase>
{
};

TEST_P(LineCap, KeepsAtMostTheCap)
{
    const CapCase& c = GetParam();
    const QByteArray line(c.length, 'x');
    std::vector<QByteArray> chunks;
    // With a length of exactly Cap, the CR arrives when the text is already full. It must not
    // count as text, or a line that fits would be marked truncated.
    if (c.crLfSplit) {
        chunks = {line + "\r", "\nafter\r\n"};
    } else {
        chunks = {line.left(c.length / 2), line.mid(c.length / 2) + "\r\nafter\r\n"};
    }

    TTcpLineFramer framer;
    std::vector<TFramedLine> lines;
    for (const QByteArray& chunk : chunks) {
        QByteArrayView rest(chunk);
        while (!rest.isEmpty()) {
            std::optional<TFramedLine> framed;
            rest = rest.sliced(framer.Feed(rest, framed));
            if (framed)
                lines.push_back(*framed);
        }
    }
    ASSERT_EQ(lines.size(), 2u);
    // left(Cap) gives the whole line when it is shorter. At Cap + 1 one byte is dropped and the
    // flag is set; at Cap nothing is lost and the flag stays clear.
    EXPECT_EQ(lines[0].text, line.left(Cap));
    EXPECT_EQ(lines[0].truncated, c.length > Cap);
    // The excess is skipped up to its CR LF, so the next line starts clean.
    EXPECT_EQ(lines[1].text, QByteArrayLiteral("after"));
    EXPECT_FALSE(lines[1].truncated);
}

INSTANTIATE_TEST_SUITE_P(OneMebibyte, LineCap,
                         ::testing::Values(CapCase{"OneBelow", Cap - 1, false},
                                           CapCase{"Exactly", Cap, false},
                                           CapCase{"ExactlyCrLfSplit", Cap, true},
                                           CapCase{"OneAbove", Cap + 1, false},
                                           CapCase{"CrPastTheCap", Cap + 1, true},
                                           CapCase{"FarAbove", 3 * Cap + 7, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The highest resident size the process has reached, which Linux gives in KiB. It does not go down
// when memory is freed, so a difference between two calls shows growth beyond the earlier peak.
long peakResidentKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(TcpClientTest, HundredMebibytesWithoutLineEndKeepOnlyTheCap)
{
    connect();
    const long peakBefore = peakResidentKiB();
    const QByteArray mebibyte(Cap, 'x'); // shared by every queued copy
    for (int i = 0; i < 100; ++i)
        gateway.SendBytes(mebibyte);
    // The 'y' belongs to the same overlong line, and its CR LF is the first in the stream.
    gateway.SendBytes("y\r\nnext\r\n");

    const TTcpLine huge = client.ReadLine();
    EXPECT_EQ(huge.text.size(), Cap);
    EXPECT_TRUE(huge.truncated);
    EXPECT_FALSE(huge.endOfStream);
    // Shows that the beginning of the line is kept: the last Cap bytes would include the 'y' and
    // hold one 'x' fewer.
    EXPECT_EQ(huge.text.count('x'), Cap);
    const TTcpLine next = client.ReadLine();
    EXPECT_EQ(next.text, QByteArrayLiteral("next"));
    EXPECT_FALSE(next.truncated);
    // Gathering the whole stream would have raised the peak by 100 MiB.
    EXPECT_LT(peakResidentKiB() - peakBefore, 32 * 1024);
}

TEST_F(TcpClientTest, CloseFromAnotherThreadWakesABlockedRead)
{
    connect();
    gateway.SendBytes("unfinished");
    ASSERT_TRUE(gateway.WaitUntilSent(Patience));
    std::atomic<pid_t> readerThread{0};
    auto reader = std::async(std::launch::async, [&] {
        readerThread = ::gettid();
        return client.ReadLine();
    });
    // The outcome must be the same if the read has not blocked yet; this is the case that a
    // close without a wake-up would leave hanging.
    ASSERT_TRUE(vorn::test::WaitUntil(
        [&] { return readerThread.load() != 0 && BlockedInPoll(readerThread.load()); }));
    client.Close();

    ASSERT_EQ(reader.wait_for(Patience), std::future_status::ready);
    const TTcpLine line = reader.get();
    EXPECT_TRUE(line.endOfStream);
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(gateway.WaitForDisconnect(Patience));
    EXPECT_TRUE(client.ReadLine().endOfStream);
    EXPECT_FALSE(client.SendLine("late"));
}

TEST_F(TcpClientTest, EndOfStreamRepeatsAnEmptyLineAndStaysConnected)
{
    connect();
    gateway.SendBytes("last\r\npartial");
    gateway.Disconnect();

    const TTcpLine last = client.ReadLine();
    EXPECT_EQ(last.text, QByteArrayLiteral("last"));
    EXPECT_FALSE(last.endOfStream);
    const TTcpLine partial = client.ReadLine();
    EXPECT_EQ(partial.text, QByteArrayLiteral("partial"));
    EXPECT_TRUE(partial.endOfStream);
    for (int i = 0; i < 3; ++i) {
        const TTcpLine again = client.ReadLine();
        EXPECT_TRUE(again.text.isEmpty());
        EXPECT_TRUE(again.endOfStream);
    }
    // Connected() tells whether this side has closed, not whether the gateway is still there: it
    // stays true past the end until Close().
    EXPECT_TRUE(client.Connected());
    client.Close();
    EXPECT_FALSE(client.Connected());
}

// The receive loop waits here once the gateway has gone: it must hold on only at the end of the
// very connection it read, and let go when that one is closed.
TEST_F(TcpClientTest, WaitWhileAtEndHoldsOnlyAtTheEndUntilClosed)
{
    // When the wait does not end by itself, Close() ends it, so that a failure does not hang.
    const auto returnsByItself = [this] {
        // A future from std::async waits for its thread when destroyed, so leaving this scope with
        // the wait still held would block for good.
        auto waiting = std::async(std::launch::async, [this] { client.WaitWhileAtEnd(); });
        const bool returned = waiting.wait_for(Patience) == std::future_status::ready;
        if (!returned)
            client.Close();
        return returned;
    };
    EXPECT_TRUE(returnsByItself()) << "not connected";
    connect();
    EXPECT_TRUE(returnsByItself()) << "nothing read yet";

    gateway.Disconnect();
    // The end counts only once a read has reported it, so the stream has to be read out before the
    // wait can hold.
    ASSERT_TRUE(readToEnd().back().endOfStream);
    auto atEnd = std::async(std::launch::async, [this] { client.WaitWhileAtEnd(); });
    EXPECT_EQ(atEnd.wait_for(100ms), std::future_status::timeout) << "returned at the end";
    client.Close();
    EXPECT_EQ(atEnd.wait_for(Patience), std::future_status::ready) << "Close did not wake it";

    connect();
    EXPECT_TRUE(returnsByItself()) << "held on to a new connection";
}

TEST_F(TcpClientTest, OpenAgainMakesANewConnection)
{
    connect();
    ASSERT_TRUE(client.SendLine("first"));
    // Opened without a Close() before it: the new connection replaces the first, and "second" must
    // arrive on connection 2 alone.
    ASSERT_EQ(client.Open("127.0.0.1", gateway.Port(), 5s), TTcpOpenResult::Connected);
    ASSERT_TRUE(gateway.WaitForConnections(2, Patience));
    ASSERT_TRUE(client.SendLine("second"));
    ASSERT_TRUE(gateway.WaitForLines(2, Patience));
    EXPECT_EQ(gateway.Received(1), QByteArrayLiteral("first\r\n"));
    EXPECT_EQ(gateway.Received(2), QByteArrayLiteral("second\r\n"));

    client.Close();
    ASSERT_TRUE(gateway.WaitForDisconnect(Patience));
    ASSERT_EQ(client.Open("localhost", gateway.Port(), 5s), TTcpOpenResult::Connected);
    ASSERT_TRUE(gateway.WaitForConnections(3, Patience));
    EXPECT_TRUE(client.Connected());
}

TEST_F(TcpClientTest, ScriptedAnswersFollowTheLines)
{
    gateway.Answer("/whois ", {"/whois x", R"(1019 ERROR "That user is not logged on.")"});
    // The script would echo any line, yet "/whois x" gets only its fixed replies: a matching
    // Answer goes before the script.
    gateway.SetScript([](const QByteArray& line) { return QList<QByteArray>{"echo " + line}; });
    connect();
    ASSERT_TRUE(client.SendLine("/whois x"));
    ASSERT_TRUE(client.SendLine("hello"));

    EXPECT_EQ(client.ReadLine().text, QByteArrayLiteral("/whois x"));
    EXPECT_EQ(client.ReadLine().text,
              QByteArrayLiteral(R"(1019 ERROR "That user is not logged on.")"));
    EXPECT_EQ(client.ReadLine().text, QByteArrayLiteral("echo hello"));
    const auto lines = gateway.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LE(lines[0].at, lines[1].at);
}

TEST(TcpClientOpen, RefusedWhenNothingListens)
{
    ReservedPort closedPort;
    ASSERT_TRUE(closedPort.ok());
    LineClient client;
    EXPECT_EQ(client.Open("127.0.0.1", closedPort.port(), 5s), TTcpOpenResult::Refused);
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.SendLine("c"));
    EXPECT_TRUE(client.ReadLine().endOfStream);
}

TEST(TcpClientOpen, HostNotFoundForNamesWithoutAnAddress)
{
    for (const QByteArray& host : {QByteArrayLiteral("vorn-test.invalid"), QByteArray(),
                                   bytes("127.0.0.1\x00.invalid", 18)}) {
        TTcpClient client;
        EXPECT_EQ(client.Open(host, 6112, 30s), TTcpOpenResult::HostNotFound) << host.constData();
        EXPECT_FALSE(client.Connected());
    }
}

// A listener with a backlog of 0 takes one connection into its queue and, never accepting,
// drops the SYNs of every later one, so those connects hang on the loopback.
TEST(TcpClientOpen, ConnectThatHangsTimesOutOrIsClosed)
{
    ReservedPort full(0);
    ASSERT_TRUE(full.ok());
    TTcpClient queued;
    // Takes the single place in the queue, which the two attempts below need to find occupied.
    ASSERT_EQ(queued.Open("127.0.0.1", full.port(), 5s), TTcpOpenResult::Connected);

    TTcpClient late;
    EXPECT_EQ(late.Open("127.0.0.1", full.port(), 200ms), TTcpOpenResult::TimedOut);
    EXPECT_FALSE(late.Connected());

    TTcpClient closed;
    // The 60 s limit also bounds the loop below: if Close() failed to stop the attempt, it would
    // end as TimedOut and fail the comparison instead of hanging.
    auto opening =
        std::async(std::launch::async, [&] { return closed.Open("127.0.0.1", full.port(), 60s); });
    // Close may come before the attempt has begun, when it has nothing to stop: repeat it.
    while (opening.wait_for(10ms) != std::future_status::ready)
        closed.Close();
    EXPECT_EQ(opening.get(), TTcpOpenResult::Interrupted);
    EXPECT_FALSE(closed.Connected());
}

} // namespace
