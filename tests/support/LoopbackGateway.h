#pragma once

#include "gateway/TcpLineFramer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vorn::test {

// A scripted TCP server on 127.0.0.1 at an ephemeral port, run by a thread of its own, that
// stands in for the chat gateway in integration tests. It records every byte a client sends,
// with the time it arrived, and sends what the test or its script tells it to.
//
// One client is served at a time: a new connection replaces the current one, which is closed.
// Output goes to the current connection and waits while there is none, so a test can queue
// replies before the server has accepted. After a reconnection, wait for the new connection
// (WaitForConnections) before queueing what is meant for it. Every member is thread-safe.
class LoopbackGateway
{
public:
    using Clock = std::chrono::steady_clock;

    struct Chunk
    {
        Clock::time_point at;
        int connection; // 1 for the first connection accepted, 2 for the next, ...
        QByteArray bytes;
    };
    struct Line
    {
        Clock::time_point at; // when the fixture's thread read its CR LF
        int connection;
        QByteArray text; // without its CR LF
        // When the kernel took in its CR LF, however late the fixture's thread got to the read;
        // known where the read that brought the line ended with it and held no other line end
        // (a line sent in one piece, read before the next one came).
        std::optional<Clock::time_point> arrivedAt = std::nullopt;
    };
    // Reply lines for one received line.
    using Script = std::function<QList<QByteArray>(const QByteArray& line)>;

    LoopbackGateway(); // throws std::runtime_error when it cannot listen
    ~LoopbackGateway();
    LoopbackGateway(const LoopbackGateway&) = delete;
    LoopbackGateway& operator=(const LoopbackGateway&) = delete;

    quint16 Port() const { return port_; }

    QByteArray Received() const; // every byte of every connection, in arrival order
    QByteArray Received(int connection) const;
    std::vector<Chunk> Chunks() const;
    std::vector<Line> Lines() const;
    QList<QByteArray> LineTexts() const;
    int Connections() const; // accepted so far
    bool ClientConnected() const;
    // The client closed this connection itself (its end of stream or a reset came in), rather
    // than a later connection replacing it or the server hanging up.
    bool EndedByClient(int connection) const;

    // Each waits until the condition holds or the timeout has passed, and tells which.
    bool WaitForLines(size_t count, std::chrono::milliseconds timeout) const;
    bool WaitForBytes(qsizetype count, std::chrono::milliseconds timeout) const;
    bool WaitForConnections(int count, std::chrono::milliseconds timeout) const;
    // Until every connection the kernel has completed to this gateway is accepted and counted:
    // after it, Connections() holds every connection a client opened before the call.
    bool WaitUntilNoConnectionPending(std::chrono::milliseconds timeout) const;
    bool WaitForDisconnect(std::chrono::milliseconds timeout) const; // no current client
    bool WaitUntilSent(std::chrono::milliseconds timeout) const;     // output queue empty

    void SendBytes(const QByteArray& bytes);
    void SendLine(QByteArrayView text);
    // Closes the current connection once what was queued before has been sent, as a server
    // that hangs up does: its end is shut for writing, so the client reads every byte up to the
    // end of the stream, and what the client still sends on it is read and recorded (with no
    // replies) until the client closes too. Closing at once with unread bytes would make the
    // system reset the connection and drop what the client had not read yet.
    void Disconnect();

    // A received line that begins with prefix is answered with replies (the first prefix added
    // that fits). Lines that no prefix fits go to the script, if there is one.
    void Answer(const QByteArray& prefix, const QList<QByteArray>& replies);
    void SetScript(Script script);

private:
    struct Output
    {
        QByteArray bytes;
        bool close = false;
    };

    void run();
    void wake();
    void accept();
    bool receive(); // false when nothing more is there now
    void transmit();
    void dropClient();
    void hangUp(); // Disconnect's close
    void drainClosing(size_t index);
    void queueLocked(Output output);

    int listenFd_ = -1;
    int wakeFd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    int clientFd_ = -1;
    int connections_ = 0;
    bool accepting_ = false; // between the listener turning readable and the accept counted
    std::vector<Chunk> chunks_;
    std::vector<Line> lines_;
    std::vector<int> endedByClient_;
    std::deque<Output> output_;
    qsizetype outputSent_ = 0; // of the front item
    TTcpLineFramer framer_;    // of the current connection
    struct Closing
    {
        int fd;
        int connection;
        TTcpLineFramer framer;
    };
    std::vector<Closing> closing_; // hung up here, not yet closed by the client
    std::vector<std::pair<QByteArray, QList<QByteArray>>> answers_;
    Script script_;
};

} // namespace vorn::test
