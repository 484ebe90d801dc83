#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace vorn {

enum class TTcpOpenResult
{
    Connected,
    HostNotFound, // the name has no IPv4 address, or the lookup failed
    Refused,      // nothing listens on the port
    TimedOut,
    Interrupted, // Close() from another thread ended the attempt
    Failed,      // any other failure (no route, no socket, ...)
};

// What one Receive brought: `count` bytes at the front of the caller's buffer, or the end.
struct TTcpReceived
{
    qsizetype count = 0;
    bool endOfStream = false;     // no byte will come: peer closed, read failed, or closed here
    std::uint64_t connection = 0; // the Serial() of the connection read; 0 for none
};

// A blocking TCP client over IPv4 that sends and receives bytes; the lines it carries are the
// gateway's business (gateway/TcpLineReader).
//
// One thread may read while another sends; Close() and Connected() may be called from any
// thread at any moment. Close() wakes a blocked Open, Receive or Send, which then return; the
// socket itself is released only once no call uses it any more, so a descriptor is never used
// after it has been closed (or after the system has handed its number to someone else).
class TTcpClient
{
public:
    TTcpClient();
    ~TTcpClient(); // closes
    TTcpClient(const TTcpClient&) = delete;
    TTcpClient& operator=(const TTcpClient&) = delete;

    // Resolves host to its first IPv4 address (afresh at every call; a dotted address is taken
    // as it is) and connects to port, within timeout for the lookup and the connect together.
    // An open connection is closed first. Opens from two threads at once are taken in turn.
    TTcpOpenResult Open(const QByteArray& host, quint16 port, std::chrono::milliseconds timeout);

    // Sends every byte, or returns false (not connected, connection failed, or closed meanwhile).
    bool Send(QByteArrayView bytes);
    // Sends text followed by CR LF, in one piece with respect to other Sends.
    bool SendLine(QByteArrayView text);

    // Blocks until bytes of the connection numbered `connection` arrive, and puts up to
    // `capacity` of them into `into`. At that connection's end of stream, or when it is no longer
    // the open one, it returns at once with endOfStream set and nothing read.
    TTcpReceived Receive(std::uint64_t connection, char* into, qsizetype capacity);

    // Blocks while Receive has met the end of stream on the open connection, until Close();
    // returns at once when not connected or when the connection can still be read (a new one
    // opened meanwhile). A reader waits here instead of reading the same empty end again.
    void WaitWhileAtEnd() const;

    // Shuts the connection down in both directions and wakes whatever waits on it.
    void Close();

    // True from a successful Open until Close; the peer closing its end does not clear it.
    bool Connected() const;
    // The open connection's number, a new one for every Open; 0 when not connected. A line read
    // earlier came from the connection that is still open when its number is this one.
    std::uint64_t Serial() const;

private:
    struct Connection;
    std::shared_ptr<Connection> Current() const;

    std::mutex openMutex_;
    std::uint64_t opened_ = 0; // under openMutex_
    mutable std::mutex mutex_;
    std::shared_ptr<Connection> connection_;
};

} // namespace vorn
