#pragma once

#include "gateway/GatewayWorkerSide.h"
#include "gateway/ReceiveState.h"
#include "gateway/TcpLineReader.h"
#include "platform/WorkerThread.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace vorn {

// TReadThread: reads the gateway's lines while connected and routes each new one; suspends
// while there is no connection.
//
// The lines that have arrived together are handed to the window thread together: one step logs
// and routes them in order, for as long as a slice of the window thread's time lasts, so that a
// burst costs one hand-over (and one repaint) per slice rather than per line, and the window
// thread still gets to its other events between slices.
class TReadThread : public TWorkerThread
{
public:
    explicit TReadThread(IReaderSide& gateway);
    ~TReadThread() override;

    // The sender's command line leaving for a server that does not echo. Window thread.
    void CommandSent(const QByteArray& line) { state_.CommandSent(line); }

protected:
    void Execute() override;

private:
    void ReadBatch();
    void HandleBatch();
    // Window thread. Logs and routes batch_ from next on, moving next past each line it takes;
    // a route that the worker handles itself is left for it.
    void HandleSlice(std::size_t& next, std::optional<Route>& left);
    void HandleOnWindowThread(Route route); // window thread
    void HandleOnWorker(Route route);
    void GoOffline(const QString& message);

    IReaderSide& gateway_;
    // Lives as long as the worker: the reply context survives reconnections.
    TReceiveState state_;
    std::vector<TTcpLine> batch_;
    // The connection whose login completed last ("2010 NAME"). Window thread, or the worker
    // between its steps.
    std::uint64_t loggedIn_ = 0;
};

} // namespace vorn
