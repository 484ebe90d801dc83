#pragma once

#include "gateway/TcpLineFramer.h"
#include "tools/gateway-sim/FloodGuard.h"
#include "tools/gateway-sim/SimWorld.h"

#include <functional>
#include <random>

namespace vorn::sim {

struct TSimAccount
{
    QByteArray name;
    QByteArray password;
};

struct TSimConfig
{
    QList<TSimAccount> accounts{{"demo", "demo"}};
    bool anonymous = true; // "anonymous" logs in without a password
    bool refuse = false;   // answer every login with a refusal
    int floodBurst = 1;    // a client that sends faster than one line per interval is dropped
    std::chrono::milliseconds floodInterval{3000};
    std::chrono::milliseconds replyDelayMin{1000}; // before a simulated user whispers back
    std::chrono::milliseconds replyDelayMax{2000};
    std::function<void(const QByteArray&)> log; // what the session does, when set
};

// One client of the simulated gateway: the login, the echo, the commands and the flood rule.
// It reads bytes and leaves the lines to send in its output; the caller gives it the time, so
// tests can run it without a socket or a clock.
class TSimSession
{
public:
    TSimSession(TSimWorld& world, const TSimConfig& config, int id, quint32 seed);
    ~TSimSession(); // leaves the world
    TSimSession(const TSimSession&) = delete;
    TSimSession& operator=(const TSimSession&) = delete;

    void Receive(QByteArrayView bytes, SimTime now);
    void ReceiveLine(const QByteArray& line, SimTime now);

    // Moves the whispers that are due by now to the output.
    void Tick(SimTime now);
    std::optional<SimTime> NextDue() const;

    QList<QByteArray> TakeLines();
    QByteArray TakeOutput(); // the same lines as bytes, each with its CR LF
    bool Closing() const { return state_ == State::Closed; } // close once the output is sent

    bool LoggedIn() const { return state_ == State::Chat; }
    QByteArray Name() const { return name_; }

    // A whisper from another session.
    void Deliver(const QByteArray& line);

private:
    enum class State
    {
        Hello,
        Account,
        Password,
        Chat,
        Closed
    };

    void Send(const QByteArray& line);
    void Close(const char* why);
    void LogIn(const QByteArray& name);
    void Command(const QByteArray& line, SimTime now);
    void Whois(const QByteArray& argument);
    void Whisper(const QByteArray& argument, SimTime now);
    void ToggleAway(const QByteArray& message);
    void ToggleDnd(const QByteArray& message);
    void Join(const QByteArray& channel);
    void Stats(const QByteArray& argument);
    void Help();
    void Log(const QByteArray& text) const;

    TSimWorld& world_;
    const TSimConfig& config_;
    const int id_;
    std::mt19937 random_;
    TTcpLineFramer framer_;
    TFloodGuard flood_;
    State state_ = State::Hello;
    QByteArray account_; // name given at the login
    QByteArray name_;    // as logged in
    TSimUser presence_;
    QList<QByteArray> output_;
    struct Scheduled
    {
        SimTime due;
        QByteArray line;
    };
    std::vector<Scheduled> scheduled_;
};

} // namespace vorn::sim
