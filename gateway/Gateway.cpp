#include "gateway/Gateway.h"

#include "config/Settings.h"
#include "config/Timing.h"
#include "formats/CodePage.h"
#include "gateway/ConnectionThread.h"
#include "gateway/GatewayClient.h"
#include "gateway/Pacing.h"
#include "gateway/ReadThread.h"
#include "gateway/WriteThread.h"
#include "platform/Synchronize.h"
#include "platform/ThreadCheck.h"

#include <ctime>

namespace vorn {

QString ConnectFailedText(const QByteArray& host, TConnectFailure failure)
{
    QString reason;
    switch (failure) {
    case TConnectFailure::HostNotFound:
        reason = QStringLiteral("no such host");
        break;
    case TConnectFailure::Refused:
        reason = QStringLiteral("the connection was refused");
        break;
    case TConnectFailure::TimedOut:
        reason = QStringLiteral("it timed out");
        break;
    case TConnectFailure::Failed:
        reason = QStringLiteral("the connection failed");
        break;
    case TConnectFailure::ClosedDuringLogin:
        reason = QStringLiteral("the server closed the connection during the login");
        break;
    case TConnectFailure::NoLoginReply:
        reason = QStringLiteral("the server did not answer the login");
        break;
    }
    return QStringLiteral("Can't establish connection to ") + ToDisplay(host) +
           QStringLiteral(": ") + reason +
           QStringLiteral(".\nCheck your Internet connection and if Battle.net server is "
                          "running (you may want to check "
                          "http://us.battle.net/forums/battlenet-status/).");
}

TGateway::TGateway(IGatewayClient& client, quint16 port, QObject* parent)
    : QObject(parent), client_(client), connection_(port)
{
    VORN_ASSERT_WINDOW_THREAD();
    jitter_.seed(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    const TTimings t = Timings();
    pollTimer_.setInterval(t.pollIntervalMs);
    responseTimer_.setInterval(t.responseTimeoutMs);
    // Qt's default timers may fire up to 5 % early (five seconds of the poll interval); these
    // intervals are the protocol's.
    pollTimer_.setTimerType(Qt::PreciseTimer);
    responseTimer_.setTimerType(Qt::PreciseTimer);
    loginTimer_.setInterval(t.loginTimeoutMs);
    loginTimer_.setSingleShot(true);
    connect(&pollTimer_, &QTimer::timeout, this, [this] { PollPass(); });
    connect(&responseTimer_, &QTimer::timeout, this, [this] { Reconnect(); });
    connect(&loginTimer_, &QTimer::timeout, this,
            [this] { LoginNotCompleted(TConnectFailure::NoLoginReply); });
    // Created suspended, in this order; none runs before it is started.
    IReaderSide& readerSide = *this;
    IWriterSide& writerSide = *this;
    IConnectorSide& connectorSide = *this;
    reader_ = std::make_unique<TReadThread>(readerSide);
    writer_ = std::make_unique<TWriteThread>(writerSide);
    connector_ = std::make_unique<TConnectionThread>(connectorSide);
    connect(&queue_, &TCommandQueue::commandAdded, this, [this] { WakeSender(); });
}

TGateway::~TGateway()
{
    VORN_ASSERT_WINDOW_THREAD();
    stopping_ = true;
    epoch_++;
    EpochChanged();
    connection_.CloseConnection();
    connector_.reset();
    writer_.reset();
    reader_.reset();
}

void TGateway::StopWorkers()
{
    VORN_ASSERT_WINDOW_THREAD();
    stopping_ = true;
    epoch_++;
    EpochChanged();
    StopTimers();
    // Wakes a read or a send under way; a worker waiting for a step of this thread is let go as
    // it is terminated. The connection worker is not waited for: it may be in a host lookup
    // that nothing can cut short, and with its steps refused it reaches no window any more.
    connection_.CloseConnection();
    connector_->Stop();
    writer_->Terminate();
    reader_->Terminate();
    writer_->Wait();
    reader_->Wait();
}

bool TGateway::WorkersStopped() const
{
    return connector_->Terminated() && !writer_->IsRunning() && !reader_->IsRunning();
}

void TGateway::Start()
{
    if (connector_->WaitingForFirstStart())
        connector_->Resume();
}

bool TGateway::WaitingForFirstStart() const
{
    return connector_->WaitingForFirstStart();
}

std::shared_ptr<TConnectCompletion> TGateway::RequestConnect()
{
    if (connector_->WaitingForFirstStart())
        connector_->Resume(); // the start-up attempt comes first
    return connector_->Enqueue(epoch_.load());
}

std::shared_ptr<TConnectCompletion> TGateway::ConnectionWorkDone()
{
    if (connector_->WaitingForFirstStart()) {
        auto none = std::make_shared<TConnectCompletion>();
        none->Finish();
        return none;
    }
    // No request is ever made in epoch 0: the job is dropped unrun, after every one before it.
    return connector_->Enqueue(0);
}

void TGateway::Disconnect()
{
    // Connection work asked for before this point is over: a connect procedure under way
    // gives up quietly and a queued one is dropped.
    epoch_++;
    EpochChanged();
    DisconnectProcedure();
}

std::shared_ptr<TConnectCompletion> TGateway::Reconnect()
{
    Disconnect();
    return connector_->Enqueue(epoch_.load());
}

std::shared_ptr<TConnectCompletion> TGateway::ReconnectAfterPause()
{
    Disconnect();
    // Pending from now, not only once the worker begins the pause: a wake meanwhile counts.
    const std::uint64_t epoch = epoch_.load();
    retryEpoch_ = epoch;
    return connector_->Enqueue(epoch, true);
}

void TGateway::ConnectionDropped()
{
    Synchronize([this] { client_.ResetRosterEntries(); });
    ReconnectAfterPause();
}

void TGateway::Wake()
{
    VORN_ASSERT_WINDOW_THREAD();
    if (stopping_)
        return;
    // A retry of an epoch a disconnect has ended is not pending any more.
    if (retryEpoch_.load() != epoch_.load() && login_.IsOffline())
        return;
    failures_ = 0;
    // Disconnect ends the pause under way (a new epoch); the attempt after it comes at once.
    Reconnect();
}

void TGateway::EpochChanged()
{
    // Under the lock, so that a pause that has just looked at the epoch is already waiting.
    std::lock_guard lock(pauseMutex_);
    pauseChanged_.notify_all();
}

bool TGateway::PauseBeforeRetry(std::uint64_t epoch)
{
    const TTimings t = Timings();
    const double jitter = std::uniform_real_distribution<double>(-0.1, 0.1)(jitter_);
    const int ms = RetryPauseMs(failures_++, t.retryFirstMs, t.retryMaxMs, jitter);
    // The wall clock is read on the window thread: the local time zone is the C library's,
    // read there too.
    if (!Synchronize([&] { client_.ShowNextTry(QDateTime::currentDateTime().addMSecs(ms)); }))
        return false;
    retryEpoch_ = epoch;
    {
        std::unique_lock lock(pauseMutex_);
        pauseChanged_.wait_for(lock, std::chrono::milliseconds(ms),
                               [&] { return Cancelled(epoch); });
    }
    std::uint64_t pending = epoch;
    retryEpoch_.compare_exchange_strong(pending, kNoRetry);
    Synchronize([this] { client_.ShowNextTry(std::nullopt); });
    return !Cancelled(epoch);
}

bool TGateway::Cancelled(std::uint64_t epoch) const
{
    return stopping_ || epoch_.load() != epoch;
}

void TGateway::DisconnectProcedure()
{
    login_.Set(LoginState::Offline);
    Synchronize([this] { StopTimers(); });
    connection_.CloseConnection();
    Synchronize([this] {
        const LoginState shown = client_.ShownLoginState();
        if (shown == LoginState::Away)
            InsertCommand("/away", CommandKind::Program);
        else if (shown == LoginState::Dnd)
            InsertCommand("/dnd", CommandKind::Program);
        client_.ShowLoginState();
    });
}

void TGateway::ConnectProcedure(std::uint64_t epoch)
{
    // Nothing was disconnected since the connection this epoch made: a second request is moot.
    if (connectedEpoch_.load() == epoch && connection_.IsConnected())
        return;
    for (;;) {
        if (Cancelled(epoch))
            return;
        login_.Set(LoginState::Connecting);
        Synchronize([this] { client_.ShowLoginState(); });
        login_.Set(LoginState::Offline);
        if (Cancelled(epoch)) {
            // A disconnect while "Connecting..." went up may have shown its state before it.
            Synchronize([this] { client_.ShowLoginState(); });
            return;
        }
        const TSettings settings = CurrentSettings().Snapshot();
        const bool pvpgn = settings.Dialect == TDialect::Pvpgn;
        if (pvpgn && settings.Anonymous) {
            // Not a connection failure: no attempt, and no retry with Force.
            Synchronize([this] {
                client_.ShowLoginState();
                RosterReset();
                client_.ShowError(kAccountNeededText);
            });
            return;
        }
        dialect_ = settings.Dialect;
        connection_.SetHost(settings.Gateway);
        const bool opened = connection_.OpenConnection();
        if (opened && !Cancelled(epoch)) {
            connectedEpoch_ = epoch;
            // Whether or not the reader is parked yet: one that has just found no connection
            // and is on its way to park keeps this wake-up pending and reads the login reply.
            reader_->Resume();
            // Queued before the login lines leave: nothing is sent before the login completes,
            // and the login's reply can then never wake the sender ahead of the join.
            Synchronize([&] {
                // An Offline that came meanwhile has emptied the queue for good.
                if (Cancelled(epoch))
                    return;
                if (!settings.Anonymous)
                    InsertCommand("/join The Void", CommandKind::Program);
                const bool pollPending = queue_.Count() >= 4;
                // The watch list lasts one connection: each login asks for it again.
                if (pvpgn) {
                    for (const QByteArray& name : client_.NamesToWatch())
                        queue_.AppendCommand("/watch " + name, CommandKind::Program);
                }
                if (!pollPending)
                    PollPass();
                loginTimer_.start();
                emit loginBegun();
            });
            if (pvpgn) {
                // The class byte of a chat client; the server prompts for the rest.
                connection_.SendBytes("\x03");
                connection_.SendLine(settings.User);
                connection_.SendLine(settings.Password);
                return;
            }
            connection_.SendLine("c");
            if (settings.Anonymous) {
                connection_.SendLine("anonymous");
            } else {
                connection_.SendLine(settings.User);
                connection_.SendLine(settings.Password);
            }
            return;
        }
        if (Cancelled(epoch)) {
            // A disconnect ended the attempt and has done its own work; but one that came just
            // before the opening began could not close what it then opened.
            if (opened)
                connection_.CloseConnection();
            return;
        }
        DisconnectProcedure();
        // With Force the next attempt comes after a pause that grows with each failure; the
        // window thread is idle meanwhile, and a disconnect ends the pause at once.
        if (CurrentSettings().Snapshot().Force) {
            if (!PauseBeforeRetry(epoch))
                return;
            continue;
        }
        TConnectFailure failure = TConnectFailure::Failed;
        switch (connection_.LastOpenResult()) {
        case TTcpOpenResult::HostNotFound:
            failure = TConnectFailure::HostNotFound;
            break;
        case TTcpOpenResult::Refused:
            failure = TConnectFailure::Refused;
            break;
        case TTcpOpenResult::TimedOut:
            failure = TConnectFailure::TimedOut;
            break;
        default:
            break;
        }
        Synchronize([&] {
            RosterReset();
            client_.ShowError(ConnectFailedText(settings.Gateway, failure));
        });
        return;
    }
}

void TGateway::RosterReset()
{
    VORN_ASSERT_WINDOW_THREAD();
    queue_.Clear();
    client_.ResetRosterEntries();
}

void TGateway::PollPass()
{
    VORN_ASSERT_WINDOW_THREAD();
    pollTimer_.stop();
    for (const QByteArray& name : client_.NamesToPoll())
        queue_.AppendCommand("/whois " + name, CommandKind::Program);
    queue_.AppendCommand(kControlMarker, CommandKind::Control);
}

void TGateway::WatchEntry(const QByteArray& name)
{
    TellWatchList("/watch " + name);
}

void TGateway::UnwatchEntry(const QByteArray& name)
{
    TellWatchList("/unwatch " + name);
}

void TGateway::TellWatchList(const QByteArray& command)
{
    VORN_ASSERT_WINDOW_THREAD();
    // Offline, the next login asks for the whole watch list anyway.
    if (login_.IsLoggedIn() && Dialect() == TDialect::Pvpgn)
        queue_.InsertCommand(command, CommandKind::Program);
}

void TGateway::LoginCompleted()
{
    VORN_ASSERT_WINDOW_THREAD();
    loginTimer_.stop();
    failures_ = 0;
}

void TGateway::LoginNotCompleted(TConnectFailure failure)
{
    if (CurrentSettings().Snapshot().Force) {
        ReconnectAfterPause();
        return;
    }
    Disconnect();
    Synchronize([&] {
        RosterReset();
        client_.ShowError(ConnectFailedText(connection_.Host(), failure));
    });
}

void TGateway::CommandLeft(const QByteArray& text)
{
    VORN_ASSERT_WINDOW_THREAD();
    lastSent_ = TConnection::WireLine(text); // as the gateway echoes it
    if (Dialect() == TDialect::Pvpgn)
        reader_->CommandSent(text);
    emit commandLeft(text);
}

bool TGateway::SentLast(const QByteArray& line) const
{
    VORN_ASSERT_WINDOW_THREAD();
    return !lastSent_.isEmpty() && line == lastSent_;
}

void TGateway::InsertCommand(const QByteArray& text, CommandKind kind)
{
    VORN_ASSERT_WINDOW_THREAD();
    queue_.InsertCommand(text, kind);
}

void TGateway::StartPollTimer()
{
    VORN_ASSERT_WINDOW_THREAD();
    if (!pollTimer_.isActive())
        pollTimer_.start();
    emit pollPassDone();
}

void TGateway::StartResponseTimer()
{
    VORN_ASSERT_WINDOW_THREAD();
    if (!responseTimer_.isActive())
        responseTimer_.start();
}

void TGateway::StopResponseTimerForLine()
{
    VORN_ASSERT_WINDOW_THREAD();
    responseTimer_.stop();
}

bool TGateway::PollTimerActive() const
{
    VORN_ASSERT_WINDOW_THREAD();
    return pollTimer_.isActive();
}

bool TGateway::ResponseTimerActive() const
{
    VORN_ASSERT_WINDOW_THREAD();
    return responseTimer_.isActive();
}

bool TGateway::LoginTimerActive() const
{
    VORN_ASSERT_WINDOW_THREAD();
    return loginTimer_.isActive();
}

void TGateway::StopTimers()
{
    VORN_ASSERT_WINDOW_THREAD();
    responseTimer_.stop();
    pollTimer_.stop();
    loginTimer_.stop();
}

IGatewayClient& TGateway::Client()
{
    VORN_ASSERT_WINDOW_THREAD();
    return client_;
}

void TGateway::WakeSender()
{
    writer_->Resume();
}

} // namespace vorn
