#pragma once

#include "config/Dialect.h"
#include "gateway/CommandQueue.h"

#include <cstdint>
#include <memory>

namespace vorn {

class IGatewayClient;
class TConnectCompletion;
class TConnection;
class TLoginState;

// What each of the gateway's workers reaches of it, and nothing more. TGateway implements them
// and hands each worker its own at construction. A call the comment marks "window thread" is
// made inside a step handed over by Synchronize.

// The connection worker's.
class IConnectorSide
{
public:
    // Raised by every disconnect: work asked for under an older epoch is dropped.
    virtual std::uint64_t Epoch() const = 0;
    // The connect procedure, on the connection worker, as asked for under epoch.
    virtual void ConnectProcedure(std::uint64_t epoch) = 0;
    // The growing pause before the next attempt; false when a disconnect ended it.
    virtual bool PauseBeforeRetry(std::uint64_t epoch) = 0;

protected:
    ~IConnectorSide() = default;
};

// The reader's.
class IReaderSide
{
public:
    virtual TConnection& Connection() = 0;
    virtual TLoginState& Login() = 0;
    virtual IGatewayClient& Client() = 0;                                     // window thread
    virtual void StopResponseTimerForLine() = 0;                              // window thread
    virtual void InsertCommand(const QByteArray& text, CommandKind kind) = 0; // window thread
    virtual void RosterReset() = 0;                                           // window thread
    virtual void WakeSender() = 0;
    virtual void Disconnect() = 0;
    virtual std::shared_ptr<TConnectCompletion> Reconnect() = 0;
    // Disconnect, then a connect procedure after the retry pause: for a connection the gateway
    // ended. Any thread.
    virtual std::shared_ptr<TConnectCompletion> ReconnectAfterPause() = 0;
    // The gateway closed a logged-in connection: everyone back to unknown, then reconnect after
    // the pause. Not on the window thread.
    virtual void ConnectionDropped() = 0;
    virtual TDialect Dialect() const = 0;
    virtual std::uint64_t Epoch() const = 0; // raised by every disconnect
    // Whether line is the command that left last: the echo of Vorn's own line. Window thread.
    virtual bool SentLast(const QByteArray& line) const = 0;
    virtual void LoginCompleted() = 0; // "2010 NAME" has come; window thread
    // The connection ended before the login completed: reported as one that could not be
    // opened, or tried again with Force. Any thread but the window thread's handed-over steps.
    virtual void LoginNotCompleted() = 0;

protected:
    ~IReaderSide() = default;
};

// The sender's.
class IWriterSide
{
public:
    virtual TConnection& Connection() = 0;
    virtual TLoginState& Login() = 0;
    virtual TCommandQueue& Queue() = 0;    // window thread
    virtual void StartPollTimer() = 0;     // window thread
    virtual void StartResponseTimer() = 0; // window thread
    virtual TDialect Dialect() const = 0;
    // The command line about to leave: a server that does not echo answers it next. Window
    // thread.
    virtual void CommandLeft(const QByteArray& text) = 0;

protected:
    ~IWriterSide() = default;
};

} // namespace vorn
