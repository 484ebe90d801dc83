#pragma once

#include "gateway/CommandQueue.h"
#include "gateway/ConnectCompletion.h"
#include "gateway/Connection.h"
#include "gateway/GatewayWorkerSide.h"
#include "gateway/LoginState.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>

namespace vorn {

class IGatewayClient;
class TConnectionThread;
class TReadThread;
class TWriteThread;

// Why a connection could not be made, for the error box.
enum class TConnectFailure
{
    HostNotFound,
    Refused,
    TimedOut,
    Failed,
    ClosedDuringLogin, // the gateway closed it before the login's reply
    NoLoginReply,      // no reply to the login within the login timeout
};

// "Can't establish connection to HOST: REASON." and what to check.
QString ConnectFailedText(const QByteArray& host, TConnectFailure failure);

inline const QString kRefusedText =
    QStringLiteral("Battle.net server has refused connection!\nProbably some other program is "
                   "using it (e.g. Blizzard's game).");
inline const QString kAccountNeededText =
    QStringLiteral("This PvPGN server has no anonymous access: it needs an account.\nEnter your "
                   "account's name and password in settings.");
inline const QString kLoginIncorrectText = QStringLiteral(
    "Login or password incorrect! Check them in settings.\nIf you don't have a Battle.net "
    "account from any game other than Warcraft III, you can use Anonymous access.");

// The program's side of the chat gateway: the connection, the login state, the command queue,
// the poll and response timers, and the three workers that connect, read and send. Lives on
// the window thread, which owns the queue and the timers.
//
// Connection work is serialised on the connection worker: connect procedures run there one by
// one, never on the window thread. A disconnect runs at once wherever it is asked for and
// cancels the connection work under way (a Force retry loop included), so the person can always
// go offline and quit.
//
// The workers reach it through their own sides (GatewayWorkerSide.h), not through this public
// interface, which is the windows'.
class TGateway : public QObject, private IConnectorSide, private IReaderSide, private IWriterSide
{
    Q_OBJECT
public:
    explicit TGateway(IGatewayClient& client, quint16 port = kGatewayPort,
                      QObject* parent = nullptr); // window thread
    ~TGateway() override;                         // window thread

    TCommandQueue& Queue() override { return queue_; }
    TLoginState& Login() override { return login_; }
    TConnection& Connection() override { return connection_; }

    // The program ends: the connection closes, the reader and the sender are stopped and
    // joined and the connection worker stopped, so that none hands a step to a window being
    // torn down. Nothing connects again. Window thread.
    void StopWorkers();
    bool WorkersStopped() const;

    // The start-up connection attempt; later calls do nothing.
    void Start();
    bool WaitingForFirstStart() const;

    // A connect procedure on the connection worker; returns at once. The returned completion
    // tells when it has run.
    std::shared_ptr<TConnectCompletion> RequestConnect();
    // Finishes once every piece of connection work asked for before it has run or been dropped,
    // a connect procedure under way included; before the start-up attempt there is none.
    std::shared_ptr<TConnectCompletion> ConnectionWorkDone();
    // The disconnect procedure, run on the calling thread, cancelling connection work under way.
    void Disconnect() override;
    // Disconnect, then a connect procedure. Any thread.
    std::shared_ptr<TConnectCompletion> Reconnect() override;
    std::shared_ptr<TConnectCompletion> ReconnectAfterPause() override;
    // Empties the queue and sets every roster entry to "unknown". Window thread.
    void RosterReset() override;
    // Queues "/whois" for every entry to poll, then the control marker. Window thread.
    void PollPass();
    // The dialect of the connection made last (of the settings when it was made).
    TDialect Dialect() const override { return dialect_.load(); }
    // A roster entry came or went (a rename is both): a PvPGN server logged in to is told to
    // watch it or not. Window thread.
    void WatchEntry(const QByteArray& name);
    // The machine woke from sleep or the network came back: a connection that is wanted (logged
    // in, being made, or waiting out a retry pause) is made anew at once, since the old one may
    // be dead and the pause was counting failures of a network that is back. Offline by choice,
    // or after an error shown, it stays so. Window thread.
    void Wake();
    void UnwatchEntry(const QByteArray& name);

    // The queue and the timers: window thread.
    void InsertCommand(const QByteArray& text, CommandKind kind) override;
    void StartPollTimer() override;
    void StartResponseTimer() override;
    void StopResponseTimerForLine() override; // a new line came in
    bool PollTimerActive() const;
    bool ResponseTimerActive() const;
    bool LoginTimerActive() const;
    // Connection attempts failed or dropped since the last login: how long the next pause is.
    int FailuresSinceLogin() const { return failures_.load(); }

signals:
    // A command other than the control marker has left the queue for the gateway. Window
    // thread.
    void commandLeft(const QByteArray& text);
    // A connection is open and its login lines are about to go, the first poll pass queued (or
    // one already queued taken for it). Window thread.
    void loginBegun();
    // The control marker of a poll pass has left the queue: every "/whois" of the pass is
    // sent. Window thread.
    void pollPassDone();

private:
    // The workers' own.
    IGatewayClient& Client() override;
    std::uint64_t Epoch() const override { return epoch_.load(); }
    void ConnectProcedure(std::uint64_t epoch) override;
    bool PauseBeforeRetry(std::uint64_t epoch) override;
    void ConnectionDropped() override;
    void WakeSender() override;
    void LoginCompleted() override;
    void LoginNotCompleted() override { LoginNotCompleted(TConnectFailure::ClosedDuringLogin); }
    void LoginNotCompleted(TConnectFailure failure);
    void CommandLeft(const QByteArray& text) override;
    bool SentLast(const QByteArray& line) const override;

    void DisconnectProcedure();
    void EpochChanged(); // wakes a retry pause
    void TellWatchList(const QByteArray& command);
    bool Cancelled(std::uint64_t epoch) const;
    void StopTimers();

    IGatewayClient& client_;
    TConnection connection_;
    TLoginState login_;
    TCommandQueue queue_;
    QTimer pollTimer_;
    QTimer responseTimer_;
    QTimer loginTimer_;
    std::atomic<TDialect> dialect_{TDialect::Classic};
    QByteArray lastSent_; // window thread
    std::atomic<std::uint64_t> epoch_{1};
    std::atomic<int> failures_{0}; // attempts failed or dropped since the last login
    std::mutex pauseMutex_;
    std::condition_variable pauseChanged_;
    std::minstd_rand jitter_; // connection worker
    std::atomic<std::uint64_t> connectedEpoch_{0};
    std::atomic<bool> stopping_{false};
    // The epoch whose retry is asked for (queued, or its pause under way), or kNoRetry.
    static constexpr std::uint64_t kNoRetry = ~std::uint64_t{0};
    std::atomic<std::uint64_t> retryEpoch_{kNoRetry};
    std::unique_ptr<TReadThread> reader_;
    std::unique_ptr<TWriteThread> writer_;
    std::unique_ptr<TConnectionThread> connector_;
};

} // namespace vorn
