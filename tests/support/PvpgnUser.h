#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vorn::test {

// Another user on a PvPGN server: a chat-class connection (first byte 0x03) that logs in with an
// account name and password and then sends and receives CR LF lines. A thread of its own reads
// everything the server sends, so lines are kept from the first one on. Login and Close belong
// to the thread that owns the user; Send, the waits and Lines may be called from any thread.
class TPvpgnUser
{
public:
    using Clock = std::chrono::steady_clock;

    explicit TPvpgnUser(QByteArray address, quint16 port = 6112);
    ~TPvpgnUser(); // closes
    TPvpgnUser(const TPvpgnUser&) = delete;
    TPvpgnUser& operator=(const TPvpgnUser&) = delete;

    // Connects (once), answers the server's prompts and waits for the outcome: true on
    // "2010 NAME", false with the server's refusal ("Login failed.", "Account has no bot
    // access.") or the connection's end in why. After a refusal the server asks again, and
    // Login may be called again on the same connection.
    bool Login(const QByteArray& name, const QByteArray& password, QString* why,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Sends line and CR LF, first waiting as long as the server's flood quota asks: a line costs
    // ceil(length / 40) units and more than 4 in 5 s is over quota, so no more than 4 units go
    // out in any 5.5 s.
    void Send(const QByteArray& line);

    // The first line received, from the start on, that no earlier wait took and that matches;
    // it is taken. Nothing when none comes within timeout or the connection ends first.
    std::optional<QByteArray>
    WaitForLine(const std::function<bool(const QByteArray&)>& match,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool WaitForClosed(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    QList<QByteArray> Lines() const; // every line received, without its CR LF
    void Close();

private:
    bool Connect(QString* why);
    void SendRaw(const QByteArray& bytes);
    void ReadLoop(int fd);
    // Waits for the unfinished text after the last line end to end with prompt.
    bool WaitForPrompt(const QByteArray& prompt, Clock::time_point deadline);

    const QByteArray address_;
    const quint16 port_;
    int fd_ = -1;
    std::thread reader_;
    std::mutex sendMutex_;                               // one sender at a time, and the quota
    std::deque<std::pair<Clock::time_point, int>> sent_; // guarded by sendMutex_

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QList<QByteArray> lines_;
    QList<bool> taken_;
    QByteArray partial_;
    bool ended_ = false;
};

} // namespace vorn::test
