/*
 * Keeps one TCP chat connection to the server and turns its byte stream into lines that tests can
 * wait for. Connect opens the socket and starts the reader thread, which appends whole lines to
 * lines_ and leaves the unfinished rest in partial_, both under mutex_, and signals changed_ after
 * each read. Login and the waits sleep on changed_ and look through what has come. Close has to
 * join the reader before the socket goes.
 */
#include "PvpgnUser.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace vorn::test {

namespace {

constexpr int kQuotaUnits = 4;
// Half a second more than the server's 5 s, which leaves room for lines that arrive closer
// together than they were sent.
constexpr std::chrono::milliseconds kQuotaWindow{5500};
constexpr qsizetype kQuotaWrap = 40;

// Adding 39 before dividing rounds up: 40 bytes cost 79 / 40 = 1 unit, 41 cost 80 / 40 = 2. An
// empty line would come to 0 and is raised to 1.
int UnitsOf(const QByteArray& line)
{
    return static_cast<int>(std::max<qsizetype>(1, (line.size() + kQuotaWrap - 1) / kQuotaWrap));
}

} // namespace

TPvpgnUser::TPvpgnUser(QByteArray address, quint16 port) : address_(std::move(address)), port_(port)
{}

TPvpgnUser::~TPvpgnUser()
{
    Close();
}

bool TPvpgnUser::Connect(QString* why)
{
    if (fd_ >= 0)
        return true;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port_);
    if (fd < 0 || ::inet_pton(AF_INET, address_.constData(), &sa.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        *why = QStringLiteral("could not connect to %1:%2: %3")
                   .arg(QString::fromLatin1(address_))
                   .arg(port_)
                   .arg(QString::fromLocal8Bit(strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    {
        // Without this reset, ended_ from an earlier connection would fail the new waits at once.
        // lines_ is kept.
        const std::lock_guard lock(mutex_);
        partial_.clear();
        ended_ = false;
    }
    // Set before SendRaw, which sends nothing while fd_ is negative.
    fd_ = fd;
    reader_ = std::thread([this, fd] { ReadLoop(fd); });
    SendRaw(QByteArray(1, '\x03'));
    return true;
}

bool TPvpgnUser::Login(const QByteArray& name, const QByteArray& password, QString* why,
                       std::chrono::milliseconds timeout)
{
    if (!Connect(why))
        return false;
    // One deadline for both prompts and the answer, so timeout bounds them together.
    const Clock::time_point deadline = Clock::now() + timeout;
    if (!WaitForPrompt("Username: ", deadline)) {
        *why = QStringLiteral("no \"Username: \" prompt");
        return false;
    }
    SendRaw(name + "\r\n");
    if (!WaitForPrompt("Password: ", deadline)) {
        *why = QStringLiteral("no \"Password: \" prompt");
        return false;
    }
    // Only lines from here on can answer this password; a refusal left by an earlier attempt is
    // passed over.
    qsizetype from = 0;
    {
        const std::lock_guard lock(mutex_);
        from = lines_.size();
    }
    SendRaw(password + "\r\n");

    std::unique_lock lock(mutex_);
    for (;;) {
        for (qsizetype i = from; i < lines_.size(); ++i) {
            const QByteArray& line = lines_[i];
            if (line.startsWith("2010 NAME ")) {
                taken_[i] = true;
                return true;
            }
            if (line == "Login failed." || line.startsWith("Account has no")) {
                taken_[i] = true;
                *why = QString::fromLatin1(line);
                return false;
            }
        }
        from = lines_.size();
        // Looked at after the scan, so an answer that came just before the close still counts.
        if (ended_) {
            *why = QStringLiteral("the server closed the connection");
            return false;
        }
        // Lines that arrived right at the deadline get one more scan before giving up.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
            from == lines_.size() && !ended_) {
            *why = QStringLiteral("no answer to the password");
            return false;
        }
    }
}

// sendMutex_ is held through the sleep, so other senders queue behind it while the reader goes on.
// After a line of 3 units, one of 2 makes 5 and waits until the first is 5.5 s old.
void TPvpgnUser::Send(const QByteArray& line)
{
    const std::lock_guard lock(sendMutex_);
    const int units = UnitsOf(line);
    for (;;) {
        while (!sent_.empty() && Clock::now() - sent_.front().first >= kQuotaWindow)
            sent_.pop_front();
        int inWindow = 0;
        for (const auto& [at, cost] : sent_)
            inWindow += cost;
        // A line over 160 bytes costs more than the whole quota; it goes out once the window is
        // empty, or it would wait forever.
        if (sent_.empty() || inWindow + units <= kQuotaUnits)
            break;
        // A rate, not a wait for an event: the server counts time, so must we.
        std::this_thread::sleep_until(sent_.front().first + kQuotaWindow);
    }
    sent_.emplace_back(Clock::now(), units);
    SendRaw(line + "\r\n");
}

// Loops because send may take only part of the bytes. A failure returns without telling the
// caller.
void TPvpgnUser::SendRaw(const QByteArray& bytes)
{
    if (fd_ < 0)
        return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(fd_, bytes.constData() + done,
                                 static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void TPvpgnUser::ReadLoop(int fd)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        const std::lock_guard lock(mutex_);
        if (n <= 0) {
            ended_ = true;
            changed_.notify_all();
            return;
        }
        partial_.append(buffer, n);
        qsizetype end = 0;
        // One read may hold several lines or part of one. A prompt has no line end, so it stays in
        // partial_.
        while ((end = partial_.indexOf('\n')) >= 0) {
            QByteArray line = partial_.left(end);
            if (line.endsWith('\r'))
                line.chop(1);
            // Both lists grow under the same lock, so taken_[i] belongs to lines_[i].
            lines_.append(line);
            taken_.append(false);
            partial_.remove(0, end + 1);
        }
        changed_.notify_all();
    }
}

bool TPvpgnUser::WaitForPrompt(const QByteArray& prompt, Clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    // Compares the end only, as an earlier prompt without a line end may still stand before this
    // one.
    return changed_.wait_until(lock, deadline, [&] {
        return ended_ || partial_.endsWith(prompt);
    }) && !ended_;
}

// match runs with mutex_ held, so it must not call Lines or another wait on this user.
std::optional<QByteArray>
TPvpgnUser::WaitForLine(const std::function<bool(const QByteArray&)>& match,
                        std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    std::unique_lock lock(mutex_);
    qsizetype from = 0;
    for (;;) {
        for (qsizetype i = from; i < lines_.size(); ++i) {
            if (!taken_[i] && match(lines_[i])) {
                taken_[i] = true;
                return lines_[i];
            }
        }
        from = lines_.size();
        if (ended_)
            return std::nullopt;
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
            from == lines_.size() && !ended_)
            return std::nullopt;
    }
}

bool TPvpgnUser::WaitForClosed(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return ended_; });
}

QList<QByteArray> TPvpgnUser::Lines() const
{
    const std::lock_guard lock(mutex_);
    return lines_;
}

void TPvpgnUser::Close()
{
    if (fd_ < 0)
        return;
    // Wakes the reader's recv, which then sees the end of the stream.
    ::shutdown(fd_, SHUT_RDWR);
    // The reader needs mutex_ to finish, so it must not be held here. Closing before the join
    // could let the descriptor's number be reused under a running recv.
    reader_.join();
    ::close(fd_);
    fd_ = -1;
}

} // namespace vorn::test
