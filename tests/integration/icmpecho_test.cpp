/*
 * Checks the ping messages and exercises TIcmpEchoer over real ICMP sockets, partly on this
 * system's loopback and partly inside private networks where socket permissions and the kernel's
 * own echo answers can be switched off. With the kernel silent, TResponder takes the host's part:
 * it picks the request out of the ICMP traffic, and helper functions turn that request into a
 * right reply or into near misses. The echo runs on one thread while the responder runs on
 * another, and a shared cancel signal ends waits that nothing is meant to answer. Tests skip with
 * a reason when the system grants no suitable socket or network.
 */
#include "ping/PingMessages.h"
#include "platform/CancelSignal.h"
#include "platform/IcmpEcho.h"
#include "platform/IcmpPacket.h"
#include "support/PrivateNetwork.h"

#include <QDir>
#include <arpa/inet.h>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vorn {
namespace {

using test::RunInPrivateNetwork;
using test::TPrivateNetworkOptions;

const QByteArray Loopback = QByteArrayLiteral("127.0.0.1");

const char* Name(TIcmpSocketKind kind)
{
    switch (kind) {
    case TIcmpSocketKind::Any:
        return "Any";
    case TIcmpSocketKind::Datagram:
        return "Datagram";
    case TIcmpSocketKind::Raw:
        return "Raw";
    }
    // Reached only for a value outside the three enumerators; the switch has no default, so a
    // compiler that warns about unhandled enumerators can point at a new one.
    return "?";
}

// Supplies the suffix of each parameterized test's name. GoogleTest accepts only letters, digits
// and underscores there, so Name must keep to them for every kind that is instantiated.
std::string KindName(const testing::TestParamInfo<TIcmpSocketKind>& info)
{
    return Name(info.param);
}

TEST(PingMessage, TextsAreTheProgramsOwn)
{
    // Pins the numeric value of each enumerator along with its text, so reordering the enum fails
    // here as much as rewording a message does.
    const struct
    {
        TPingMessage message;
        int number;
        const char* text;
    } cases[] = {
        {TPingMessage::LibraryNotFound, 1, "Unable to locate ICMP.DLL!\nPing will not work."},
        {TPingMessage::HostNotFound, 2,
         "Could not find IP address for host.\nCheck if your Battle.net gateway is correct."},
        {TPingMessage::FunctionMissing, 3,
         "Failed to get proc addr for ping function.\nPing will not work."},
        // What to change comes with it: the system's setting that lets this user ping.
        {TPingMessage::ServiceUnavailable, 4,
         "Unable to open ping service.\nPing will not work.\nTo let this user ping, allow its "
         "group in net.ipv4.ping_group_range, for instance:\nsudo sysctl -w "
         "net.ipv4.ping_group_range=\"0 2147483647\""},
        {TPingMessage::BufferUnavailable, 5,
         "Failed to allocate global ping packet buffer.\nPing will not work."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.message), c.number);
        EXPECT_EQ(PingMessageText(c.message), QString::fromLatin1(c.text)) << c.number;
    }
    EXPECT_EQ(PingErrorCaption(), QStringLiteral("Ping error"));
}

// In the machine's own network, as the program will meet it.
class IcmpEchoOnThisSystem : public testing::TestWithParam<TIcmpSocketKind>
{
};

TEST_P(IcmpEchoOnThisSystem, LoopbackAnswersWithATime)
{
    const TEchoResult result = TIcmpEchoer({GetParam(), -1}).Echo(Loopback, 5000);
    // Only a missing permission to open the socket is a reason to skip; a failure with any other
    // message goes on to the assertion below and fails the test.
    if (result.outcome == TEchoOutcome::Failed &&
        result.message == TPingMessage::ServiceUnavailable)
        GTEST_SKIP() << "this system lets no " << Name(GetParam())
                     << " ICMP socket be opened (net.ipv4.ping_group_range, CAP_NET_RAW): "
                     << std::strerror(result.systemError);
    ASSERT_EQ(result.outcome, TEchoOutcome::Replied) << std::strerror(result.systemError);
    EXPECT_GE(result.roundTripMs, 0);
    EXPECT_LE(result.roundTripMs, 5000);

    // A monitor runs a cycle a second for weeks: none may keep a descriptor.
    const auto openDescriptors = [] {
        // The entries are links, many of them to sockets or pipes that have no path in the file
        // system; QDir leaves such entries out unless System is set. Listing the directory takes a
        // descriptor itself, but it does so in both counts and cancels out.
        return QDir(QStringLiteral("/proc/self/fd"))
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
            .size();
    };
    // Counted before the echoer exists and compared while it is still alive, so a socket kept open
    // between cycles would show up as well as one leaked in each cycle.
    const qsizetype before = openDescriptors();
    TIcmpEchoer echoer({GetParam(), -1});
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(echoer.Echo(Loopback, 5000).outcome, TEchoOutcome::Replied);
    EXPECT_EQ(openDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(, IcmpEchoOnThisSystem,
                         testing::Values(TIcmpSocketKind::Any, TIcmpSocketKind::Datagram,
                                         TIcmpSocketKind::Raw),
                         KindName);

// None of these may reach a name server: the "invalid" names are refused before any lookup, and
// the C library refuses the empty name itself. In a network of its own, a lookup that went wrong
// could not leave the machine either.
TEST(IcmpEcho, HostWithoutAddressGivesHostNotFound)
{
    const auto check = [] {
        const QByteArray hosts[] = {
            QByteArrayLiteral("gateway.invalid"), QByteArrayLiteral("Gateway.INVALID."),
            QByteArrayLiteral("invalid"), QByteArray(""), QByteArray("127.0.0.1\0.invalid", 18)};
        for (const QByteArray& host : hosts) {
            const TEchoResult result = TIcmpEchoer().Echo(host, 5000);
            EXPECT_EQ(result.outcome, TEchoOutcome::Failed) << host.constData();
            EXPECT_EQ(result.message, TPingMessage::HostNotFound) << host.constData();
            EXPECT_TRUE(EchoFailureReason(result).startsWith("no IPv4 address for the host ("));
        }
    };
    // A returned value means that the private network could not be had. These names need no
    // special network, so the check then runs in the current one instead of being skipped.
    if (RunInPrivateNetwork({}, check))
        check();
}

// The signal is fired before the echoer even gets its descriptor, so a cancel must stay visible to
// a cycle that starts later and win over a loopback that could answer.
TEST(IcmpEcho, FiredCancelEndsTheCycleBeforeItStarts)
{
    TCancelSignal cancel;
    cancel.Fire();
    EXPECT_EQ(TIcmpEchoer({TIcmpSocketKind::Any, cancel.Fd()}).Echo(Loopback, 5000).outcome,
              TEchoOutcome::Cancelled);
}

TEST(IcmpEcho, AnySocketKindFallsBackAndNoSocketAtAllGivesServiceUnavailable)
{
    using K = TIcmpSocketKind;
    // Any needs just one of the two permissions, while a specific kind needs its own and must not
    // fall back: Datagram with only raw sockets allowed is expected to fail, as is Raw with only
    // datagram sockets allowed.
    const struct
    {
        K kind;
        bool datagramAllowed, rawAllowed;
        bool replied; // else the service is unavailable
    } cases[] = {
        {K::Any, true, true, true},       {K::Any, false, true, true},
        {K::Any, true, false, true},      {K::Any, false, false, false},
        {K::Datagram, true, false, true}, {K::Datagram, false, true, false},
        {K::Raw, false, true, true},      {K::Raw, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.kind) << " datagram " << c.datagramAllowed
                                        << " raw " << c.rawAllowed);
        TPrivateNetworkOptions network;
        network.datagramIcmpAllowed = c.datagramAllowed;
        network.rawIcmpAllowed = c.rawAllowed;
        // Each case gets a fresh network with its own permissions. An ASSERT in the body leaves
        // only this lambda, so the remaining cases still run; a skip below ends the whole test.
        const auto skipped = RunInPrivateNetwork(network, [&] {
            const TEchoResult result = TIcmpEchoer({c.kind, -1}).Echo(Loopback, 5000);
            if (c.replied) {
                EXPECT_EQ(result.outcome, TEchoOutcome::Replied);
            } else {
                EXPECT_EQ(result.outcome, TEchoOutcome::Failed);
                EXPECT_EQ(result.message, TPingMessage::ServiceUnavailable);
                // The log says why, and what the system must allow.
                ASSERT_NE(result.systemError, 0);
                const QByteArray why = EchoFailureReason(result);
                EXPECT_TRUE(why.contains(std::strerror(result.systemError))) << why.constData();
                EXPECT_TRUE(why.contains("net.ipv4.ping_group_range")) << why.constData();
            }
        });
        if (skipped)
            GTEST_SKIP() << *skipped;
    }
}

// The checksum covers its own field, which must therefore be zero while the sum is taken. The
// result is stored high byte first: 0x1234 becomes 0x12 in byte 2 and 0x34 in byte 3.
void Rechecksum(QByteArray& icmp)
{
    icmp[2] = icmp[3] = 0;
    const quint16 sum = icmp::InternetChecksum(icmp);
    icmp[2] = static_cast<char>(sum >> 8);
    icmp[3] = static_cast<char>(sum & 0xFF);
}

struct TSeenRequest
{
    // Kept because an ICMP error quotes the IP header of the packet it complains about.
    QByteArray ipHeader;
    QByteArray icmp;
};

// Plays the remote host in a private network whose kernel does not answer echoes: sees every
// ICMP packet there and sends whatever a test makes of the requests.
class TResponder
{
public:
    // A raw ICMP socket receives a copy of each ICMP packet that arrives, IP header included,
    // without taking it away from other sockets.
    TResponder() : fd_(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)) {}
    ~TResponder() { close(fd_); }
    // The object owns its descriptor; a copy would close the same number twice.
    TResponder(const TResponder&) = delete;
    TResponder& operator=(const TResponder&) = delete;

    bool Ready() const { return fd_ >= 0; }

    // The next echo request with our data that has not been seen before, within a generous limit.
    std::optional<TSeenRequest> NextRequest()
    {
        // The 20 seconds start again with each packet, so they limit the silence between packets
        // and not the whole search.
        pollfd p{fd_, POLLIN, 0};
        while (poll(&p, 1, 20000) > 0) {
            char buffer[2048];
            const ssize_t size = recv(fd_, buffer, sizeof buffer, 0);
            if (size <= 0)
                continue;
            const QByteArrayView datagram(buffer, size);
            const auto ip = icmp::ParseIpv4(datagram);
            // The size is tested first, which makes reading byte 0 and slicing off the header
            // valid. The type test drops replies, which reach this socket too, including those
            // sent by Send.
            if (!ip || ip->payload.size() != icmp::HeaderSize + icmp::EchoDataSize ||
                ip->payload[0] != icmp::EchoRequestType ||
                ip->payload.sliced(icmp::HeaderSize) != icmp::EchoData())
                continue;
            // Bytes 4 to 7 hold the identifier and the sequence number, which together tell one
            // request from another. A second copy of a request is passed over, so two calls in a
            // row yield two different requests.
            const QByteArray idAndSequence = ip->payload.sliced(4, 4).toByteArray();
            if (!seen_.insert(idAndSequence).second)
                continue;
            // Both parts are copied because the views point into the local buffer, which is gone
            // after the return.
            return TSeenRequest{datagram.first(datagram.size() - ip->payload.size()).toByteArray(),
                                ip->payload.toByteArray()};
        }
        return std::nullopt;
    }

    // Sends one ICMP message to loopback from the given source address; the kernel adds the IP
    // header. Binding sets the source, so it has to happen before the same structure is refilled
    // with the destination.
    static void Send(const QByteArray& icmp, const char* from = "127.0.0.1")
    {
        const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, from, &address.sin_addr);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        EXPECT_EQ(sendto(fd, icmp.constData(), static_cast<size_t>(icmp.size()), 0,
                         reinterpret_cast<sockaddr*>(&address), sizeof address),
                  icmp.size());
        close(fd);
    }

private:
    int fd_;
    std::set<QByteArray> seen_;
};

// The change is applied after the type is set, so it may override the type, and before the
// checksum is computed, so an altered packet is still well formed and can be refused only for what
// was altered.
QByteArray ReplyTo(const TSeenRequest& request, const std::function<void(QByteArray&)>& change = {})
{
    QByteArray reply = request.icmp;
    reply[0] = icmp::EchoReplyType;
    if (change)
        change(reply);
    Rechecksum(reply);
    return reply;
}

// Everything a host may send back that is not the reply to this request.
void SendForeignPackets(const TSeenRequest& request)
{
    // XOR with a nonzero value always yields a different byte: 0x00 becomes 0x5A and 0x5A becomes
    // 0x00.
    const auto flip = [](QByteArray& p, int at) { p[at] = static_cast<char>(p[at] ^ 0x5A); };
    TResponder::Send(ReplyTo(request, [&](QByteArray& p) { flip(p, 7); }));  // sequence
    TResponder::Send(ReplyTo(request, [&](QByteArray& p) { flip(p, 5); }));  // identifier
    TResponder::Send(ReplyTo(request, [&](QByteArray& p) { flip(p, 30); })); // data
    TResponder::Send(ReplyTo(request, [&](QByteArray& p) { p.chop(32); }));  // short
    TResponder::Send(ReplyTo(request, [&](QByteArray& p) { p[1] = 1; }));    // code
    TResponder::Send(ReplyTo(request, [&](QByteArray& p) { p[0] = icmp::EchoRequestType; }));
    QByteArray badChecksum = ReplyTo(request);
    // Damaged after ReplyTo, which would otherwise compute a matching checksum again.
    flip(badChecksum, 3);
    TResponder::Send(badChecksum);
    // A destination unreachable message, type 3 code 1, quoting the request's IP header and first
    // 8 ICMP bytes, as a router would. Even though it names this very request, the tests expect
    // the echo to keep waiting.
    QByteArray unreachable =
        QByteArray("\x03\x01\0\0\0\0\0\0", 8) + request.ipHeader + request.icmp.first(8);
    Rechecksum(unreachable);
    TResponder::Send(unreachable);
    TResponder::Send(ReplyTo(request), "127.0.0.2"); // right reply, wrong host
}

// The echo under test against a responder, in a network of its own where the kernel stays silent.
class IcmpEchoAgainstResponder : public testing::TestWithParam<TIcmpSocketKind>
{
protected:
    // A skip returns only from this helper, not from the test that calls it, so everything that
    // depends on the network belongs in the body.
    void InPrivateNetwork(const std::function<void()>& body)
    {
        TPrivateNetworkOptions network;
        network.kernelAnswersEcho = false;
        if (const auto skipped = RunInPrivateNetwork(network, body))
            GTEST_SKIP() << *skipped;
    }

    // The responder's socket is open before the echo starts, so the request cannot slip past it.
    // Joining before the return keeps the responder and the callback alive for as long as the
    // thread uses them.
    TEchoResult EchoWhile(const std::function<void(TResponder&)>& respond, int timeoutMs)
    {
        TResponder responder;
        EXPECT_TRUE(responder.Ready());
        std::thread host([&] { respond(responder); });
        const TEchoResult result =
            TIcmpEchoer({GetParam(), cancel_.Fd()}).Echo(Loopback, timeoutMs);
        host.join();
        return result;
    }

    // GoogleTest builds a new fixture for each test, so a signal fired in one test does not cancel
    // the next.
    TCancelSignal cancel_;
};

TEST_P(IcmpEchoAgainstResponder, NoAnswerIsLostAtTheTimeout)
{
    // For the raw socket our own request comes back to it here, and must not count.
    InPrivateNetwork([&] {
        EXPECT_EQ(TIcmpEchoer({GetParam(), -1}).Echo(Loopback, 100).outcome, TEchoOutcome::Lost);
    });
}

TEST_P(IcmpEchoAgainstResponder, PacketsThatAreNotTheReplyAreIgnored)
{
    InPrivateNetwork([&] {
        // Accepting any of the packets would end the cycle with another outcome. The time limit is
        // longer than the responder's 20 second wait, so the cancel comes before a timeout could.
        const TEchoResult result = EchoWhile(
            [&](TResponder& responder) {
                if (const auto request = responder.NextRequest())
                    SendForeignPackets(*request);
                cancel_.Fire();
            },
            30000);
        EXPECT_EQ(result.outcome, TEchoOutcome::Cancelled);
    });
}

TEST_P(IcmpEchoAgainstResponder, ReplyAfterForeignPacketsCounts)
{
    InPrivateNetwork([&] {
        const TEchoResult result = EchoWhile(
            [&](TResponder& responder) {
                if (const auto request = responder.NextRequest()) {
                    SendForeignPackets(*request);
                    // The right reply goes out last, behind all the foreign packets, so the echo
                    // must pass over each of them and still be listening.
                    TResponder::Send(ReplyTo(*request));
                }
            },
            30000);
        ASSERT_EQ(result.outcome, TEchoOutcome::Replied);
        EXPECT_LE(result.roundTripMs, 30000);
    });
}

TEST_P(IcmpEchoAgainstResponder, CancelEndsTheWait)
{
    InPrivateNetwork([&] {
        const TEchoResult result = EchoWhile(
            [&](TResponder& responder) {
                // Waiting for the request ensures that the cancel arrives after sending, while the
                // echo waits for its answer, and not before the cycle begins.
                responder.NextRequest();
                cancel_.Fire();
            },
            60000);
        EXPECT_EQ(result.outcome, TEchoOutcome::Cancelled);
    });
}

// Two cycles at once, each with its own identifier or port and sequence number; only one of the
// requests is answered, after both were sent. Its owner has the reply, the other must go on
// waiting although the reply reached its socket too, until cancelled.
TEST_P(IcmpEchoAgainstResponder, ConcurrentCyclesTakeOnlyTheirOwnReply)
{
    InPrivateNetwork([&] {
        TResponder responder;
        // Asserted before the threads start: returning early with a thread not yet joined would
        // terminate the program.
        ASSERT_TRUE(responder.Ready());
        std::mutex mutex;
        std::condition_variable finished;
        std::vector<TEchoResult> results;
        const auto pinger = [&] {
            const TEchoResult result =
                TIcmpEchoer({GetParam(), cancel_.Fd()}).Echo(Loopback, 60000);
            std::lock_guard lock(mutex);
            results.push_back(result);
            finished.notify_all();
        };
        std::thread first(pinger), second(pinger);
        // Both requests are collected before the reply is sent, so both cycles are under way when
        // it arrives. Which thread's request comes first does not matter.
        const auto answered = responder.NextRequest();
        const auto unanswered = responder.NextRequest();
        if (answered && unanswered)
            TResponder::Send(ReplyTo(*answered));
        {
            std::unique_lock lock(mutex);
            // The predicate is checked under the mutex that guards the results, so a cycle that
            // finishes before this wait begins is not missed. If no reply was sent, the cycles'
            // own time limit ends the wait.
            finished.wait(lock, [&] { return !results.empty(); });
        }
        // Fired only once a result is in, so the answered cycle cannot be cancelled by mistake.
        // Results are stored in order of finishing, which puts the reply at index 0 and the
        // cancelled cycle at index 1.
        cancel_.Fire();
        first.join();
        second.join();
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].outcome, TEchoOutcome::Replied);
        EXPECT_EQ(results[1].outcome, TEchoOutcome::Cancelled);
    });
}

// Any is left out because it ends up using one of these two kinds; its choice between them is
// covered by the fallback test.
INSTANTIATE_TEST_SUITE_P(, IcmpEchoAgainstResponder,
                         testing::Values(TIcmpSocketKind::Datagram, TIcmpSocketKind::Raw),
                         KindName);

} // namespace
} // namespace vorn
