#include "gateway/ReadThread.h"

#include "gateway/ConnectCompletion.h"
#include "gateway/Connection.h"
#include "gateway/Gateway.h"
#include "gateway/GatewayClient.h"
#include "gateway/LoginState.h"
#include "platform/Synchronize.h"
#include "platform/ThreadCheck.h"

#include <chrono>

namespace vorn {
namespace {
// How many received lines one batch holds at most, and how long one step of the window thread
// goes on routing them before it lets the other events in.
constexpr std::size_t kBatchLines = 1024;
constexpr std::chrono::microseconds kSlice{4000};

// The routes that end the connection: the worker handles them itself, after the step.
bool IsWorkersRoute(Route route)
{
    return route == Route::Flood || route == Route::Refused || route == Route::LoginIncorrect;
}
} // namespace

TReadThread::TReadThread(IReaderSide& gateway) : gateway_(gateway) {}

TReadThread::~TReadThread()
{
    Terminate();
    gateway_.Connection().CloseConnection();
    Wait();
}

void TReadThread::Execute()
{
    while (!Terminated()) {
        if (!gateway_.Connection().IsConnected()) {
            if (!Suspend())
                return;
            continue;
        }
        ReadBatch();
        const bool endOfStream = batch_.back().endOfStream;
        const std::uint64_t connection = batch_.back().connection;
        HandleBatch();
        if (!endOfStream)
            continue;
        // The gateway has closed the open connection. One it never logged in is as good as one
        // that could not be opened (how a PvPGN server refuses an address); a logged-in one is
        // known dropped at once, not when the response timer runs out with the next command.
        // One closed by this side meanwhile is no longer the open one.
        bool open = false;
        bool loggedIn = false;
        if (!Synchronize([&] {
                open = connection == gateway_.Connection().Serial();
                loggedIn = connection == loggedIn_;
            }))
            return;
        if (open && !loggedIn) {
            gateway_.LoginNotCompleted();
            continue;
        }
        if (open) {
            gateway_.ConnectionDropped();
            continue;
        }
        // Wait for the closed connection to be replaced (by a reconnection or the exit) rather
        // than read the same empty end again and again.
        gateway_.Connection().WaitWhileAtEnd();
    }
}

// The next line, waiting for it, then the lines that came with it.
void TReadThread::ReadBatch()
{
    batch_.clear();
    batch_.push_back(gateway_.Connection().ReadLine());
    if (batch_.back().endOfStream)
        return;
    while (batch_.size() < kBatchLines) {
        std::optional<TTcpLine> more = gateway_.Connection().TakeBufferedLine();
        if (!more)
            return;
        batch_.push_back(std::move(*more));
    }
}

void TReadThread::HandleBatch()
{
    std::size_t next = 0;
    while (next < batch_.size()) {
        std::optional<Route> left;
        if (!Synchronize([&] { HandleSlice(next, left); }))
            return;
        if (left) {
            // It ends the connection, and the lines read after it go with it.
            HandleOnWorker(*left);
            return;
        }
    }
}

void TReadThread::HandleSlice(std::size_t& next, std::optional<Route>& left)
{
    VORN_ASSERT_WINDOW_THREAD();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const std::size_t from = next;
    IGatewayClient& client = gateway_.Client();
    while (next < batch_.size()) {
        // Lines of a connection closed since they were read (by a disconnect while this step
        // waited for the window thread, or by a handler before) are dropped, as the connection
        // drops what it still held: once the person has gone offline, nothing of the old
        // connection changes the login state or the roster.
        if (batch_[next].connection != gateway_.Connection().Serial()) {
            next = batch_.size();
            return;
        }
        if (next > from && Clock::now() - start >= kSlice)
            return;
        const TTcpLine& line = batch_[next++];
        const std::optional<Route> route =
            state_.Take(line.text, line.connection, gateway_.Dialect());
        if (route == Route::LoginComplete)
            loggedIn_ = line.connection;
        if (!route)
            continue;
        // Each handler on its own, as if handed over by itself: one that throws is reported and
        // the others still run.
        RunAsHandedStep([&] {
            gateway_.StopResponseTimerForLine();
            client.LogReceivedLine(state_.Current());
        });
        if (IsWorkersRoute(*route)) {
            left = route;
            next = batch_.size();
            return;
        }
        RunAsHandedStep([&] { HandleOnWindowThread(*route); });
    }
}

void TReadThread::HandleOnWindowThread(Route route)
{
    VORN_ASSERT_WINDOW_THREAD();
    IGatewayClient& client = gateway_.Client();
    const QByteArray& line = state_.Current();
    switch (route) {
    case Route::Echo:
        break;
    case Route::Whois:
        client.InterpretWhois(line, state_.Context(), gateway_.Dialect());
        break;
    case Route::Stats:
        client.ShowStats(line, state_.Context(), gateway_.Dialect());
        break;
    case Route::Watch:
        client.ShowWatchNotice(line);
        break;
    case Route::Whisper:
        client.ShowWhisper(line);
        break;
    case Route::LoginComplete:
        gateway_.LoginCompleted();
        gateway_.Login().Set(LoginState::Online);
        client.ShowLoginState();
        gateway_.WakeSender();
        break;
    case Route::Away:
    case Route::Dnd:
    case Route::Back:
        gateway_.Login().Set(route == Route::Away  ? LoginState::Away
                             : route == Route::Dnd ? LoginState::Dnd
                                                   : LoginState::Online);
        client.ShowLoginState();
        break;
    case Route::Flood:
    case Route::Refused:
    case Route::LoginIncorrect:
    case Route::Nothing:
        break;
    }
}

void TReadThread::HandleOnWorker(Route route)
{
    switch (route) {
    case Route::Flood: {
        // The line before the notice is sent again only when it is the echo of Vorn's own
        // command: after a whisper it would be a third party's words sent as ours.
        bool own = false;
        const QByteArray again = state_.Previous();
        if (!Synchronize([&] { own = gateway_.SentLast(again); }))
            return;
        // No line is read until the reconnection has finished; the gateway expects a pause.
        const auto done = gateway_.ReconnectAfterPause();
        const std::uint64_t epoch = gateway_.Epoch();
        done->Wait(StopToken());
        Synchronize([&] {
            // An Offline since has emptied the queue for good.
            if (own && gateway_.Epoch() == epoch)
                gateway_.InsertCommand(again, CommandKind::Program);
        });
        break;
    }
    case Route::Refused:
        GoOffline(kRefusedText);
        break;
    case Route::LoginIncorrect:
        GoOffline(kLoginIncorrectText);
        break;
    default:
        break;
    }
}

void TReadThread::GoOffline(const QString& message)
{
    // No new attempt follows, whatever Force says: the disconnect cancels connection work.
    gateway_.Disconnect();
    Synchronize([&] {
        gateway_.RosterReset();
        gateway_.Client().ShowError(message);
    });
}

} // namespace vorn
