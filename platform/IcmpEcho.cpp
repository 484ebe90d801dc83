/*
 * Runs one ping cycle over an ICMP socket: resolve the host, open a socket, send one echo request
 * and wait for the matching reply until the deadline. Setup errors come back as Failed, while send
 * and wait errors count as Lost. The cancel descriptor is polled beside both the lookup and the
 * socket, so neither wait holds up the program's end. The datagram and raw kinds of socket differ
 * in who chooses the identifier and in whether replies arrive with their IP header, and the code
 * branches on that in both places.
 */
#include "platform/IcmpEcho.h"

#include "platform/CancelSignal.h"
#include "platform/HostLookup.h"
#include "platform/IcmpPacket.h"

#include <QRandomGenerator>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn {

namespace {

using Clock = std::chrono::steady_clock;

// Owns the descriptor for one cycle and remembers its kind. Copying is deleted because two owners
// would close the same number twice; OpenSocket therefore builds it in place inside the optional.
class TSocket
{
public:
    TSocket(int fd, TIcmpSocketKind kind) : fd_(fd), kind_(kind) {}
    ~TSocket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    int Fd() const { return fd_; }
    bool Raw() const { return kind_ == TIcmpSocketKind::Raw; }

private:
    int fd_;
    TIcmpSocketKind kind_;
};

// RFC 6761: names under "invalid" never resolve, and asking a name server about them would only
// send a query off the machine.
bool IsUnderInvalidDomain(QByteArray name)
{
    // A fully qualified name may end in a dot: "Host.Invalid." becomes "host.invalid" and matches,
    // while "notinvalid" does not, since the suffix test includes the dot.
    if (name.endsWith('.'))
        name.chop(1);
    name = name.toLower();
    return name == "invalid" || name.endsWith(".invalid");
}

enum class TLookup
{
    Found,
    NotFound,
    Cancelled,
};

// The lookup runs on a thread of its own so that the cancel (the program ending) need not wait
// for a name server that does not answer.
TLookup LookUpIpv4(const QByteArray& host, int cancelFd, in_addr& address, int& error)
{
    if (IsUnderInvalidDomain(host)) {
        error = EAI_NONAME;
        return TLookup::NotFound;
    }
    const auto lookup = THostLookup::Start(host);
    if (!lookup) {
        error = EAI_SYSTEM;
        return TLookup::NotFound;
    }
    for (;;) {
        pollfd watched[2] = {{lookup->DoneFd(), POLLIN, 0}, {cancelFd, POLLIN, 0}};
        // Without a cancel descriptor only the first entry is handed to poll. An interrupted poll
        // falls through both tests below and waits again.
        const int ready = poll(watched, cancelFd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR) {
            error = EAI_SYSTEM;
            return TLookup::NotFound;
        }
        // Tested before the lookup's own descriptor, so a cancel wins when both are ready. The
        // lookup thread is left to end by itself.
        if (ready > 0 && cancelFd >= 0 && (watched[1].revents & (POLLIN | POLLERR | POLLHUP)))
            return TLookup::Cancelled;
        if (ready > 0 && watched[0].revents != 0)
            break;
    }
    const auto found = lookup->Address();
    if (!found) {
        error = lookup->Error();
        return TLookup::NotFound;
    }
    address = *found;
    return TLookup::Found;
}

// Any tries the datagram socket and then the raw one. If both fail, error holds the raw socket's
// errno, because the second attempt overwrites the first.
std::optional<TSocket> OpenSocket(TIcmpSocketKind wanted, int& error)
{
    constexpr int flags = SOCK_NONBLOCK | SOCK_CLOEXEC;
    if (wanted != TIcmpSocketKind::Raw) {
        const int fd = socket(AF_INET, SOCK_DGRAM | flags, IPPROTO_ICMP);
        if (fd >= 0)
            return std::optional<TSocket>(std::in_place, fd, TIcmpSocketKind::Datagram);
        error = errno;
    }
    if (wanted != TIcmpSocketKind::Datagram) {
        const int fd = socket(AF_INET, SOCK_RAW | flags, IPPROTO_ICMP);
        if (fd >= 0)
            return std::optional<TSocket>(std::in_place, fd, TIcmpSocketKind::Raw);
        error = errno;
    }
    return std::nullopt;
}

quint16 NextSequence()
{
    // One counter serves all echoers in the process, so consecutive cycles get different numbers
    // and a late reply to an earlier request does not match. It starts at a random value and the
    // cast wraps it, 65535 being followed by 0.
    static std::atomic<quint32> next{QRandomGenerator::global()->generate()};
    return static_cast<quint16>(next.fetch_add(1, std::memory_order_relaxed));
}

// Reads everything the socket holds; true as soon as one datagram is our reply.
bool ReceivedReply(const TSocket& socket, in_addr from, quint16 identifier, quint16 sequence,
                   QByteArrayView data)
{
    char buffer[2048];
    for (;;) {
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t size = recvfrom(socket.Fd(), buffer, sizeof buffer, MSG_TRUNC,
                                      reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (size < 0 && errno == EINTR)
            continue;
        // EAGAIN when drained; any other error is a pending ICMP error report, which the read
        // has cleared, and not a reply either.
        if (size < 0)
            return false;
        // MSG_TRUNC makes recvfrom report the full length even when the buffer was too small, so a
        // cut datagram is recognised here and skipped. The expected reply is far smaller: 72 bytes
        // of ICMP plus at most 60 of IP header.
        if (static_cast<size_t>(size) > sizeof buffer)
            continue;
        QByteArrayView packet(buffer, size);
        quint32 source = ntohl(sender.sin_addr.s_addr);
        // A raw socket delivers the IP header too, and ICMP messages meant for other programs. The
        // header is stripped here so that both kinds of socket reach the same test below.
        if (socket.Raw()) {
            const auto ip = icmp::ParseIpv4(packet);
            if (!ip || ip->protocol != IPPROTO_ICMP)
                continue;
            source = ip->source;
            packet = ip->payload;
        }
        if (source == ntohl(from.s_addr) && icmp::IsEchoReply(packet, identifier, sequence, data))
            return true;
    }
}

int MillisecondsSince(Clock::time_point start, int limit)
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The reply may be read slightly after the deadline: 1003 ms measured against a limit of 1000
    // is reported as 1000.
    return static_cast<int>(std::clamp<decltype(elapsed)>(elapsed, 0, limit));
}

} // namespace

TIcmpEchoer::TIcmpEchoer(TIcmpEchoOptions options)
    : options_(options),
      rawIdentifier_(static_cast<quint16>(QRandomGenerator::global()->generate()))
{}

TEchoResult TIcmpEchoer::Echo(const QByteArray& host, int timeoutMs)
{
    // A negative timeout acts as 0: the request is sent, the socket is read once, and without a
    // reply the result is Lost.
    timeoutMs = std::max(timeoutMs, 0);
    if (IsSignalled(options_.cancelFd))
        return TEchoResult::Cancelled();

    int error = 0;
    in_addr address{};
    switch (LookUpIpv4(host, options_.cancelFd, address, error)) {
    case TLookup::Found:
        break;
    case TLookup::NotFound:
        return TEchoResult::Failed(TPingMessage::HostNotFound, error);
    case TLookup::Cancelled:
        return TEchoResult::Cancelled();
    }
    if (IsSignalled(options_.cancelFd))
        return TEchoResult::Cancelled();

    const auto socket = OpenSocket(options_.socketKind, error);
    if (!socket)
        return TEchoResult::Failed(TPingMessage::ServiceUnavailable, error);

    const quint16 sequence = NextSequence();
    // The 0 is a placeholder for the datagram socket, whose real identifier is known only after
    // the send.
    quint16 identifier = socket->Raw() ? rawIdentifier_ : 0;
    const QByteArray request = icmp::EchoRequest(identifier, sequence);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = address;

    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    ssize_t sent;
    do {
        sent = sendto(socket->Fd(), request.constData(), static_cast<size_t>(request.size()), 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return TEchoResult::Lost(errno);

    if (!socket->Raw()) {
        // The kernel puts the socket's local port, bound by the send, in as identifier.
        sockaddr_in local{};
        socklen_t localSize = sizeof local;
        if (getsockname(socket->Fd(), reinterpret_cast<sockaddr*>(&local), &localSize) < 0)
            return TEchoResult::Lost(errno);
        identifier = ntohs(local.sin_port);
    }

    const QByteArray data = icmp::EchoData();
    bool cancelled = false;
    // Each round reads first, then checks cancel and deadline, then sleeps. A reply that arrives
    // during the last wait is therefore still read before the time is found to be up.
    for (;;) {
        // What arrived together with the cancel is still looked at: a reply that is there counts.
        if (ReceivedReply(*socket, address, identifier, sequence, data))
            return TEchoResult::Replied(MillisecondsSince(start, timeoutMs));
        if (cancelled)
            return TEchoResult::Cancelled();
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return TEchoResult::Lost();
        // Rounded up, so that the last slice does not end early and spin.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        pollfd watched[2] = {{socket->Fd(), POLLIN, 0}, {options_.cancelFd, POLLIN, 0}};
        const int ready = poll(watched, options_.cancelFd >= 0 ? 2 : 1, static_cast<int>(wait));
        if (ready < 0 && errno != EINTR)
            return TEchoResult::Lost(errno);
        // With no cancel descriptor poll leaves the second entry alone, and its revents keeps the
        // 0 it was initialised with.
        cancelled = ready > 0 && (watched[1].revents & (POLLIN | POLLERR | POLLHUP));
    }
}

} // namespace vorn
