#include "platform/TcpClient.h"

#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vorn {

namespace {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

enum class Wait
{
    Ready,
    Woken,
    TimedOut,
    Failed
};

// What an open attempt ends in when its wait did not end ready.
std::optional<TTcpOpenResult> OpenFailure(Wait wait)
{
    switch (wait) {
    case Wait::Ready:
        return std::nullopt;
    case Wait::Woken:
        return TTcpOpenResult::Interrupted;
    case Wait::TimedOut:
        return TTcpOpenResult::TimedOut;
    case Wait::Failed:
        break;
    }
    return TTcpOpenResult::Failed;
}

// Waits until fd has one of events, or wakeFd is signalled (which has the last word, so a
// closing connection is never mistaken for a ready one), or the deadline has passed.
Wait WaitFor(int fd, short events, int wakeFd, Deadline deadline)
{
    for (;;) {
        int timeoutMs = -1;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0)
                return Wait::TimedOut;
            timeoutMs = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        }
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        if (fds[1].revents != 0)
            return Wait::Woken;
        if (fds[0].revents != 0)
            return Wait::Ready;
    }
}

void Signal(int eventFd)
{
    const std::uint64_t one = 1;
    if (::write(eventFd, &one, sizeof one) < 0) {
        // The counter can only be full after 2^64 - 1 signals; it stays readable either way.
    }
}

TTcpOpenResult ResultOfErrno(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return TTcpOpenResult::Refused;
    case ETIMEDOUT:
        return TTcpOpenResult::TimedOut;
    default:
        return TTcpOpenResult::Failed;
    }
}

TTcpOpenResult Resolve(const QByteArray& host, int wakeFd, Deadline deadline, in_addr& address)
{
    const auto lookup = THostLookup::Start(host);
    if (!lookup)
        return TTcpOpenResult::Failed;
    if (const auto failed = OpenFailure(WaitFor(lookup->DoneFd(), POLLIN, wakeFd, deadline)))
        return *failed;
    const auto found = lookup->Address();
    if (!found)
        return TTcpOpenResult::HostNotFound;
    address = *found;
    return TTcpOpenResult::Connected;
}

} // namespace

// One connection attempt and what belongs to it. The descriptors are closed by the destructor
// alone, that is once the client and every call working on the connection have let go of it.
struct TTcpClient::Connection
{
    int fd = -1;
    int wakeFd = -1;
    // Atomic because sendAll and WaitWhileAtEnd read it without a lock.
    std::atomic<bool> closed{false};
    bool established = false; // under the client's mutex_
    std::uint64_t serial = 0;

    // Held for the whole of a sendAll, so the pieces of two partly accepted sends cannot mix.
    std::mutex sendMutex;

    std::mutex readMutex; // guards what follows
    bool endOfStream = false;

    Connection() = default;
    ~Connection()
    {
        if (fd >= 0)
            ::close(fd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void ShutDown()
    {
        closed = true;
        Signal(wakeFd);
        ::shutdown(fd, SHUT_RDWR);
    }

    TTcpOpenResult Connect(const QByteArray& host, quint16 port, Deadline deadline);
    bool SendAll(QByteArrayView bytes);
};

TTcpOpenResult TTcpClient::Connection::Connect(const QByteArray& host, quint16 port,
                                               Deadline deadline)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const TTcpOpenResult found = Resolve(host, wakeFd, deadline, address.sin_addr);
    if (found != TTcpOpenResult::Connected)
        return found;

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return TTcpOpenResult::Connected;
    if (errno != EINPROGRESS && errno != EINTR)
        return ResultOfErrno(errno);
    if (const auto failed = OpenFailure(WaitFor(fd, POLLOUT, wakeFd, deadline)))
        return *failed;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return TTcpOpenResult::Failed;
    return error == 0 ? TTcpOpenResult::Connected : ResultOfErrno(error);
}

bool TTcpClient::Connection::SendAll(QByteArrayView bytes)
{
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        if (closed)
            return false;
        const ssize_t sent = ::send(fd, at, static_cast<size_t>(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            at += sent;
            left -= sent;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (WaitFor(fd, POLLOUT, wakeFd, std::nullopt) != Wait::Ready)
            return false;
    }
    return true;
}

TTcpClient::TTcpClient() = default;

TTcpClient::~TTcpClient()
{
    Close();
}

std::shared_ptr<TTcpClient::Connection> TTcpClient::Current() const
{
    std::lock_guard lock(mutex_);
    if (connection_ && connection_->established)
        return connection_;
    return nullptr;
}

TTcpOpenResult TTcpClient::Open(const QByteArray& host, quint16 port,
                                std::chrono::milliseconds timeout)
{
    std::lock_guard opening(openMutex_);
    Close();

    const Deadline deadline = Clock::now() + timeout;
    auto attempt = std::make_shared<Connection>();
    attempt->serial = ++opened_;
    attempt->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    attempt->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (attempt->wakeFd < 0 || attempt->fd < 0)
        return TTcpOpenResult::Failed;
    // Each send is one whole line and must leave when it is sent: the pacing is what keeps the
    // gateway from dropping us for flooding. Nagle's algorithm would hold a line back until the
    // one before it was acknowledged, then let both arrive close together (and would add a round
    // trip to the login's second and third lines).
    const int noDelay = 1;
    ::setsockopt(attempt->fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    {
        std::lock_guard lock(mutex_);
        connection_ = attempt; // from here on Close() can interrupt the attempt
    }

    const TTcpOpenResult result = attempt->Connect(host, port, deadline);

    std::lock_guard lock(mutex_);
    if (connection_ != attempt)
        return TTcpOpenResult::Interrupted;
    if (result != TTcpOpenResult::Connected) {
        connection_.reset();
        return result;
    }
    attempt->established = true;
    return result;
}

bool TTcpClient::Send(QByteArrayView bytes)
{
    const auto connection = Current();
    if (!connection)
        return false;
    std::lock_guard sending(connection->sendMutex);
    return connection->SendAll(bytes);
}

bool TTcpClient::SendLine(QByteArrayView text)
{
    // Text and line end go out in one Send; two calls would let another thread's bytes in between.
    QByteArray line;
    line.reserve(text.size() + 2);
    line.append(text);
    line.append("\r\n", 2);
    return Send(line);
}

TTcpReceived TTcpClient::Receive(std::uint64_t connection, char* into, qsizetype capacity)
{
    const auto c = Current();
    if (!c || c->serial != connection)
        return {0, true, connection};

    std::lock_guard reading(c->readMutex);
    while (!c->endOfStream) {
        const Wait wait = WaitFor(c->fd, POLLIN, c->wakeFd, std::nullopt);
        if (wait != Wait::Ready) {
            c->endOfStream = true;
            break;
        }
        const ssize_t received = ::recv(c->fd, into, static_cast<size_t>(capacity), MSG_DONTWAIT);
        if (received > 0)
            return {qsizetype(received), false, c->serial};
        if (received == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            c->endOfStream = true;
    }
    return {0, true, c->serial};
}

void TTcpClient::WaitWhileAtEnd() const
{
    const auto c = Current();
    if (!c)
        return;
    {
        std::lock_guard reading(c->readMutex);
        if (!c->endOfStream)
            return;
    }
    // ShutDown() sets closed before it signals, and the signal stays readable.
    pollfd woken{c->wakeFd, POLLIN, 0};
    while (!c->closed) {
        if (::poll(&woken, 1, -1) < 0 && errno != EINTR)
            return;
    }
}

void TTcpClient::Close()
{
    std::shared_ptr<Connection> closing;
    {
        std::lock_guard lock(mutex_);
        closing = std::move(connection_);
        connection_.reset();
    }
    if (closing)
        closing->ShutDown();
}

bool TTcpClient::Connected() const
{
    return Current() != nullptr;
}

std::uint64_t TTcpClient::Serial() const
{
    const auto c = Current();
    return c ? c->serial : 0;
}

} // namespace vorn
