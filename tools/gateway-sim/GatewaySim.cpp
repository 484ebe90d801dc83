/*
 * Runs a simulated gateway on one background thread that serves the listening socket and its
 * clients through poll(). Start() opens the sockets and builds the shared world before the thread
 * begins; Stop() wakes the thread through an eventfd, joins it and then frees everything. Each
 * round advances the world, lets the sessions produce output and sends it, removes finished
 * clients, sleeps until a socket or a deadline is due, and then reads input and accepts. Input
 * therefore gets its answer at the start of the next round.
 */
#include "tools/gateway-sim/GatewaySim.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn::sim {

namespace {

// A client that does not read what it is sent is dropped before its backlog grows past this.
constexpr qsizetype MaxPendingOutput = 4 << 20;
// After the last line to a closing client, how long its remaining input is read and dropped,
// so that closing never resets a connection whose last lines are still on their way.
constexpr auto Linger = std::chrono::seconds(2);

} // namespace

// Owns its socket, so dropping the object closes the connection. Of output, the first `sent` bytes
// have already gone out. closeBy matters once halfClosed is set. gone is just a mark: Run()
// removes the client after its Flush pass.
struct TGatewaySim::Client
{
    int id = 0;
    int fd = -1;
    std::unique_ptr<TSimSession> session;
    QByteArray output;
    qsizetype sent = 0;
    bool halfClosed = false; // our side shut down, draining theirs
    SimTime closeBy{};
    bool gone = false;

    ~Client()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

TGatewaySim::TGatewaySim(TGatewaySimOptions options) : options_(std::move(options)) {}

TGatewaySim::~TGatewaySim()
{
    Stop();
}

void TGatewaySim::Log(const QByteArray& text) const
{
    if (options_.session.log)
        options_.session.log(text);
}

bool TGatewaySim::Start(QByteArray* error)
{
    // The error text is built before the sockets are closed, because close() may change errno.
    const auto fail = [&](const QByteArray& what) {
        if (error != nullptr)
            *error = what + ": " + std::strerror(errno);
        if (listenFd_ >= 0)
            ::close(listenFd_);
        if (wakeFd_ >= 0)
            ::close(wakeFd_);
        listenFd_ = wakeFd_ = -1;
        return false;
    };
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return fail("socket");
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options_.port);
    if (::inet_pton(AF_INET, options_.address.constData(), &address.sin_addr) != 1) {
        // inet_pton returns 0 for text that is no address and leaves errno alone, so it is set
        // here for the message.
        errno = EINVAL;
        return fail("address " + options_.address);
    }
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail("bind " + options_.address);
    if (::listen(listenFd_, 16) != 0)
        return fail("listen");
    // With port 0 the system picks a free one, so the real port is read back from the socket.
    socklen_t length = sizeof address;
    if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return fail("getsockname");
    port_ = ntohs(address.sin_port);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        return fail("eventfd");

    world_ = std::make_unique<TSimWorld>(options_.users, options_.changeInterval, options_.seed,
                                         SimClock::now());
    Log("listening on " + options_.address + ':' + QByteArray::number(port_) + " with " +
        QByteArray::number(static_cast<qulonglong>(world_->Users().size())) + " simulated users");
    thread_ = std::thread([this] { Run(); });
    return true;
}

void TGatewaySim::Stop()
{
    // Not joinable when Start() failed or was not called, or when Stop() has already run; the
    // destructor may thus call it again.
    if (!thread_.joinable())
        return;
    // The flag is set before the wake-up, so the loop finds it when poll() returns. Without the
    // write, a poll with no deadline could sleep on.
    stopping_ = true;
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        // Signalled already.
    }
    thread_.join();
    // Sessions were given a reference to the world, so they go first.
    clients_.clear();
    world_.reset();
    ::close(listenFd_);
    ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
}

void TGatewaySim::Accept(SimTime now)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    auto client = std::make_unique<Client>();
    client->fd = fd;
    client->id = nextId_++;
    // The client already owns the descriptor here, so returning closes the connection. Its id
    // stays used.
    if (static_cast<int>(clients_.size()) >= options_.maxClients) {
        Log('[' + QByteArray::number(client->id) + "] turned away: too many clients");
        return;
    }
    Log('[' + QByteArray::number(client->id) + "] connected from port " +
        QByteArray::number(ntohs(peer.sin_port)));
    // The seed differs per client but repeats from run to run: seed 2 and client 3 give 2 * 7919 +
    // 3 = 15841.
    client->session =
        std::make_unique<TSimSession>(*world_, options_.session, client->id,
                                      options_.seed * 7919u + static_cast<quint32>(client->id));
    client->closeBy = now;
    clients_.push_back(std::move(client));
}

void TGatewaySim::Receive(Client& client, SimTime now)
{
    char buffer[64 * 1024];
    const ssize_t received = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // Zero means the peer closed its side; a negative result at this point is a real error.
    if (received <= 0) {
        Log('[' + QByteArray::number(client.id) + "] disconnected");
        client.gone = true;
        return;
    }
    if (!client.halfClosed)
        client.session->Receive(QByteArrayView(buffer, received), now);
}

void TGatewaySim::Flush(Client& client, SimTime now)
{
    if (client.gone)
        return;
    if (!client.halfClosed) {
        client.session->Tick(now);
        client.output += client.session->TakeOutput();
    }
    // send() may take just a part. The rest stays in output, and Run() asks poll() for POLLOUT
    // until it is gone.
    while (client.sent < client.output.size()) {
        const ssize_t sent = ::send(client.fd, client.output.constData() + client.sent,
                                    static_cast<size_t>(client.output.size() - client.sent),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                client.gone = true;
            break;
        }
        client.sent += sent;
    }
    if (client.sent == client.output.size()) {
        client.output.clear();
        client.sent = 0;
    } else if (client.output.size() - client.sent > MaxPendingOutput) {
        Log('[' + QByteArray::number(client.id) + "] dropped: reads nothing");
        client.gone = true;
    }
    // Our side is shut down once the last byte has been handed over, so a session's closing lines
    // still go out.
    if (client.output.isEmpty() && client.session->Closing() && !client.halfClosed) {
        ::shutdown(client.fd, SHUT_WR);
        client.halfClosed = true;
        client.closeBy = now + Linger;
    }
    if (client.halfClosed && now >= client.closeBy)
        client.gone = true;
}

int TGatewaySim::PollTimeout(SimTime now) const
{
    std::optional<SimTime> next;
    const auto consider = [&](SimTime t) {
        if (!next || t < *next)
            next = t;
    };
    if (world_->Changes())
        consider(world_->NextChange());
    for (const auto& client : clients_) {
        if (client->halfClosed)
            consider(client->closeBy);
        else if (const auto due = client->session->NextDue())
            consider(*due);
    }
    if (!next)
        return -1;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, INT_MAX));
}

void TGatewaySim::Run()
{
    while (!stopping_) {
        SimTime now = SimClock::now();
        for (const QByteArray& change : world_->Advance(now))
            Log("presence " + change);
        for (auto& client : clients_)
            Flush(*client, now);
        // Removal comes before fds is built, so that fds[i + 2] belongs to clients_[i] for the
        // rest of the round.
        std::erase_if(clients_, [](const auto& client) { return client->gone; });

        std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (const auto& client : clients_) {
            const bool pending = client->sent < client->output.size();
            fds.push_back({client->fd, static_cast<short>(POLLIN | (pending ? POLLOUT : 0)), 0});
        }
        if (::poll(fds.data(), fds.size(), PollTimeout(now)) < 0 && errno != EINTR)
            break;
        // poll() may have slept for long, so the time is taken anew.
        now = SimClock::now();
        if (fds[0].revents != 0) {
            // Reading sets the eventfd's counter back to zero; otherwise poll() would keep
            // returning at once.
            std::uint64_t count = 0;
            if (::read(wakeFd_, &count, sizeof count) < 0) {
                // Drained already.
            }
        }
        // Clients accepted below are not in fds yet: polled from the next round on.
        const size_t polled = fds.size() - 2;
        for (size_t i = 0; i < polled; ++i) {
            if (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))
                Receive(*clients_[i], now);
        }
        if (fds[1].revents != 0)
            Accept(now);
    }
}

} // namespace vorn::sim
