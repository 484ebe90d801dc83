#include "support/LoopbackGateway.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

namespace vorn::test {

namespace {

// The offset from the real-time clock, on which the kernel stamps what it receives, to the
// steady clock the tests compare times on. It is taken once: converting each stamp by the two
// clocks' readings at its own read would add, to that stamp alone, any time the thread lost
// between the two readings, and a paced gap could then look shorter than it was.
LoopbackGateway::Clock::duration RealTimeToSteady()
{
    using Clock = LoopbackGateway::Clock;
    Clock::duration offset{};
    Clock::duration widest = Clock::duration::max();
    for (int i = 0; i < 20; ++i) { // keep the tightest pair of readings
        const auto before = Clock::now();
        timespec real{};
        ::clock_gettime(CLOCK_REALTIME, &real);
        const auto after = Clock::now();
        // The real-time reading lies somewhere between before and after, so taking the midpoint is
        // wrong by at most half the gap; a wider pair is of no use.
        if (after - before >= widest)
            continue;
        widest = after - before;
        const auto realSinceEpoch = std::chrono::duration_cast<Clock::duration>(
            std::chrono::seconds(real.tv_sec) + std::chrono::nanoseconds(real.tv_nsec));
        // With before 1000, after 1200 and a real-time reading of 5100, the offset is 1100 - 5100
        // = -4000, and a stamp of 5300 becomes 1300 on the steady clock.
        offset = (before + widest / 2).time_since_epoch() - realSinceEpoch;
    }
    return offset;
}

// recv, and the kernel's receive time of the last bytes read (SO_TIMESTAMPNS), on the steady
// clock. On loopback the kernel stamps a segment as the sender's send hands it over.
ssize_t ReceiveStamped(int fd, char* buffer, size_t size,
                       std::optional<LoopbackGateway::Clock::time_point>& kernelAt)
{
    static const LoopbackGateway::Clock::duration realTimeToSteady = RealTimeToSteady();
    iovec io{buffer, size};
    // Aligned because the CMSG macros read it as cmsghdr; CMSG_SPACE counts the header and padding
    // besides the timespec.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t received = ::recvmsg(fd, &message, MSG_DONTWAIT);
    // Cleared first, so the caller gets no old time when the read fails or brings no stamp.
    kernelAt.reset();
    if (received <= 0)
        return received;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        kernelAt = LoopbackGateway::Clock::time_point(
            realTimeToSteady +
            std::chrono::duration_cast<LoopbackGateway::Clock::duration>(
                std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
    }
    return received;
}

} // namespace

LoopbackGateway::LoopbackGateway()
{
    // Non-blocking, because a connection that poll reported can be gone by the time accept4 asks
    // for it, and the thread would then hang there.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname writes the chosen one back into
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || wakeFd_ < 0 ||
        ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the descriptors are closed
        // here.
        if (listenFd_ >= 0)
            ::close(listenFd_);
        if (wakeFd_ >= 0)
            ::close(wakeFd_);
        throw std::runtime_error("LoopbackGateway: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, as run uses both descriptors at once.
    thread_ = std::thread([this] { run(); });
}

LoopbackGateway::~LoopbackGateway()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    // The thread uses the descriptors until it returns, so they are closed only after the join.
    thread_.join();
    if (clientFd_ >= 0)
        ::close(clientFd_);
    for (const Closing& c : closing_)
        ::close(c.fd);
    ::close(listenFd_);
    ::close(wakeFd_);
}

// Adds one to the eventfd's counter. Several calls before the thread reads it merge into one
// wake-up, which is enough because run looks at the whole state again.
void LoopbackGateway::wake()
{
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        // Already signalled past counting; the thread wakes either way.
    }
}

void LoopbackGateway::run()
{
    std::vector<pollfd> fds;
    for (;;) {
        // Slots 0 to 2 are fixed: wake-up, listener, current client. poll skips a negative
        // descriptor and reports nothing for it, so having no client needs no special case. The
        // closing sockets follow from slot 3.
        fds.assign({{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {-1, 0, 0}});
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            if (clientFd_ >= 0) {
                fds[2].fd = clientFd_;
                // POLLOUT is asked for only while output waits; an idle socket is nearly always
                // writable, and poll would return at once each time.
                fds[2].events = static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT));
            }
            for (const Closing& c : closing_)
                fds.push_back({c.fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0) {
            std::uint64_t count = 0;
            if (::read(wakeFd_, &count, sizeof count) < 0) {
                // Nothing to drain: another wake-up came first.
            }
        }
        // Only this thread changes closing_, so its order still matches fds.
        for (size_t i = fds.size(); i-- > 3;) {
            // Goes from the last slot down because drainClosing may erase its entry: with two of
            // them, erasing index 1 (slot 4) leaves index 0 (slot 3) where it was.
            if (fds[i].revents != 0)
                drainClosing(i - 3);
        }
        if (fds[1].revents != 0)
            accept();
        // A hang-up or an error goes to receive as well, since the read is what reports the end.
        // If accept has just put in a new client, the event was the old one's, and the
        // non-blocking read merely finds what there is.
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR))
            receive();
        if (fds[2].revents & POLLOUT)
            transmit();
    }
}

// Records late input as receive does, but gives no replies and no kernel time, and leaves
// endedByClient_ alone when the connection ends.
void LoopbackGateway::drainClosing(size_t index)
{
    char buffer[64 * 1024];
    std::lock_guard lock(mutex_);
    Closing& c = closing_[index];
    const ssize_t received = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (received <= 0) {
        ::close(c.fd);
        // This ends the life of the reference c, so nothing may use it afterwards.
        closing_.erase(closing_.begin() + qsizetype(index));
        return;
    }
    const auto now = Clock::now();
    const QByteArray bytes(buffer, received);
    chunks_.push_back({now, c.connection, bytes});
    QByteArrayView rest(bytes);
    while (!rest.isEmpty()) {
        std::optional<TFramedLine> line;
        // Feed returns how many bytes it used and sets line when one is complete; the rest goes
        // round again, so one read can give several lines.
        rest = rest.sliced(c.framer.Feed(rest, line));
        if (line)
            lines_.push_back({now, c.connection, line->text});
    }
    changed_.notify_all();
}

void LoopbackGateway::accept()
{
    {
        std::lock_guard lock(mutex_);
        // Once accept4 has taken the connection off the queue the listener looks idle, though
        // clientFd_ is still the old one. The flag tells WaitUntilNoConnectionPending about that
        // gap.
        accepting_ = true;
    }
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        std::lock_guard lock(mutex_);
        accepting_ = false;
        return;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    // What the client sent on the connection it is leaving is in that socket's buffer already:
    // record it before the new connection takes its place.
    while (receive()) {
    }
    std::lock_guard lock(mutex_);
    if (clientFd_ >= 0)
        ::close(clientFd_);
    clientFd_ = fd;
    ++connections_;
    accepting_ = false;
    // A fresh framer, so that half a line from the old connection is not joined to the first of
    // the new one.
    framer_ = TTcpLineFramer();
    changed_.notify_all();
}

void LoopbackGateway::hangUp()
{
    // Caller holds mutex_.
    if (clientFd_ < 0)
        return;
    ::shutdown(clientFd_, SHUT_WR);
    // The framer goes along with the socket, so a line begun before the hang-up can still be
    // completed in drainClosing. The connection number keeps those records under the right
    // connection.
    closing_.push_back({clientFd_, connections_, std::move(framer_)});
    framer_ = TTcpLineFramer();
    clientFd_ = -1;
    changed_.notify_all();
}

// Closes both directions at once, unlike hangUp, so nothing more is read from this connection.
void LoopbackGateway::dropClient()
{
    // Caller holds mutex_.
    if (clientFd_ >= 0)
        ::close(clientFd_);
    clientFd_ = -1;
    changed_.notify_all();
}

// True only when bytes were read, which lets accept call it until the old socket is empty. It runs
// on the gateway's thread alone, as do the other changes to clientFd_, connections_ and framer_.
bool LoopbackGateway::receive()
{
    char buffer[64 * 1024];
    std::unique_lock lock(mutex_);
    if (clientFd_ < 0)
        return false;
    std::optional<Clock::time_point> kernelAt;
    const ssize_t received = ReceiveStamped(clientFd_, buffer, sizeof buffer, kernelAt);
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return false;
    if (received <= 0) {
        // A read error, such as a reset, counts as ended by the client too. It is entered under
        // the same lock as the drop, so whoever sees the disconnect also sees the entry.
        endedByClient_.push_back(connections_);
        dropClient();
        return false;
    }
    const auto now = Clock::now();
    const QByteArray bytes(buffer, received);
    chunks_.push_back({now, connections_, bytes});
    // The first line end must be the last two bytes: "ab\r\n" has it at 2 = 4 - 2 and keeps the
    // stamp; "a\r\nb\r\n" has it at 1, not 4, and loses it.
    if (bytes.indexOf("\r\n") != bytes.size() - 2)
        kernelAt.reset(); // no line end, or more than the last: which came when is not known

    QByteArrayView rest(bytes);
    while (!rest.isEmpty()) {
        std::optional<TFramedLine> line;
        rest = rest.sliced(framer_.Feed(rest, line));
        if (!line)
            continue;
        lines_.push_back({now, connections_, line->text, kernelAt});
        const QList<QByteArray>* replies = nullptr;
        // The first prefix that matches wins, in the order of the Answer calls; the script is
        // asked only when none does.
        for (const auto& [prefix, answer] : answers_) {
            if (line->text.startsWith(prefix)) {
                replies = &answer;
                break;
            }
        }
        QList<QByteArray> scripted;
        if (replies == nullptr && script_) {
            // Runs a copy with the mutex released, so the script may call the gateway's own
            // methods, which lock it, and SetScript may replace it meanwhile.
            Script script = script_;
            lock.unlock();
            scripted = script(line->text);
            lock.lock();
            replies = &scripted;
        }
        // No wake is needed: this is the thread that polls, and it asks for POLLOUT on its next
        // round.
        if (replies != nullptr) {
            for (const QByteArray& reply : *replies)
                output_.push_back({reply + "\r\n", false});
        }
    }
    changed_.notify_all();
    return true;
}

void LoopbackGateway::transmit()
{
    std::lock_guard lock(mutex_);
    while (!output_.empty()) {
        // Output queued behind a close stays in the queue and goes to the next connection.
        if (clientFd_ < 0)
            return;
        Output& front = output_.front();
        // A close takes its turn in the queue, so a line queued before Disconnect is sent first.
        if (front.close) {
            output_.pop_front();
            hangUp();
            continue;
        }
        // outputSent_ counts the bytes of the front entry already sent. If send takes 4 of 10, the
        // next round starts at byte 4 with 6 left, and the count returns to 0 when the entry is
        // done.
        const qsizetype left = front.bytes.size() - outputSent_;
        // Without MSG_NOSIGNAL, sending to a client that has gone would raise SIGPIPE and by
        // default end the test program.
        const ssize_t sent = ::send(clientFd_, front.bytes.constData() + outputSent_,
                                    static_cast<size_t>(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                dropClient();
            return;
        }
        outputSent_ += sent;
        if (outputSent_ < front.bytes.size())
            return;
        outputSent_ = 0;
        output_.pop_front();
    }
    // Reached only with the queue empty, which is what WaitUntilSent waits for.
    changed_.notify_all();
}

// The caller holds mutex_ and calls wake afterwards, or the thread may sleep on in poll without
// asking for POLLOUT.
void LoopbackGateway::queueLocked(Output output)
{
    output_.push_back(std::move(output));
}

void LoopbackGateway::SendBytes(const QByteArray& bytes)
{
    {
        std::lock_guard lock(mutex_);
        queueLocked({bytes, false});
    }
    wake();
}

void LoopbackGateway::SendLine(QByteArrayView text)
{
    SendBytes(text.toByteArray() + "\r\n");
}

void LoopbackGateway::Disconnect()
{
    {
        std::lock_guard lock(mutex_);
        queueLocked({{}, true});
    }
    wake();
}

// Applies to lines handled from now on. A second answer for the same prefix does not replace the
// first, which is still found before it.
void LoopbackGateway::Answer(const QByteArray& prefix, const QList<QByteArray>& replies)
{
    std::lock_guard lock(mutex_);
    answers_.emplace_back(prefix, replies);
}

// An empty script turns scripted replies off.
void LoopbackGateway::SetScript(Script script)
{
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

QByteArray LoopbackGateway::Received() const
{
    std::lock_guard lock(mutex_);
    QByteArray all;
    for (const Chunk& chunk : chunks_)
        all += chunk.bytes;
    return all;
}

// The connection is named by the count accept had reached when it took it.
QByteArray LoopbackGateway::Received(int connection) const
{
    std::lock_guard lock(mutex_);
    QByteArray all;
    for (const Chunk& chunk : chunks_) {
        if (chunk.connection == connection)
            all += chunk.bytes;
    }
    return all;
}

std::vector<LoopbackGateway::Chunk> LoopbackGateway::Chunks() const
{
    std::lock_guard lock(mutex_);
    return chunks_;
}

std::vector<LoopbackGateway::Line> LoopbackGateway::Lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

QList<QByteArray> LoopbackGateway::LineTexts() const
{
    std::lock_guard lock(mutex_);
    QList<QByteArray> texts;
    for (const Line& line : lines_)
        texts.append(line.text);
    return texts;
}

bool LoopbackGateway::WaitUntilNoConnectionPending(std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // The listener is readable while a completed connection waits in its queue.
            pollfd listener{listenFd_, POLLIN, 0};
            // Both are tested under the mutex: accepting_ is raised before accept4 empties the
            // queue, so a connection shows in one or the other.
            if (!accepting_ && ::poll(&listener, 1, 0) == 0)
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Polls instead of waiting on changed_, since the kernel queues a connection without any
        // notice there.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int LoopbackGateway::Connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

bool LoopbackGateway::ClientConnected() const
{
    std::lock_guard lock(mutex_);
    return clientFd_ >= 0;
}

// Not true for a connection the server hung up first, even if the client closes it later.
bool LoopbackGateway::EndedByClient(int connection) const
{
    std::lock_guard lock(mutex_);
    return std::find(endedByClient_.begin(), endedByClient_.end(), connection) !=
           endedByClient_.end();
}

// Counts the lines of all connections since the start, so ones already there count too. The result
// is the condition's value when the wait ends.
bool LoopbackGateway::WaitForLines(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
}

bool LoopbackGateway::WaitForBytes(qsizetype count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        qsizetype total = 0;
        for (const Chunk& chunk : chunks_)
            total += chunk.bytes.size();
        return total >= count;
    });
}

bool LoopbackGateway::WaitForConnections(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return connections_ >= count; });
}

// True at once when there is no current client; a hang-up by the server counts as well, though the
// old socket may still be read.
bool LoopbackGateway::WaitForDisconnect(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return clientFd_ < 0; });
}

// An empty queue means the kernel has taken the bytes, not that the client has read them. Without
// a client, queued output waits and this can time out.
bool LoopbackGateway::WaitUntilSent(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return output_.empty(); });
}

} // namespace vorn::test
