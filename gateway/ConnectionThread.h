#pragma once

#include "gateway/ConnectCompletion.h"
#include "gateway/GatewayWorkerSide.h"
#include "platform/WorkerThread.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace vorn {

// TConnectionThread: runs the start-up connect procedure, then every connect procedure asked
// for, one after the other, each under the epoch it was asked in: one asked before a later
// disconnect is dropped.
class TConnectionThread : public TWorkerThread
{
public:
    explicit TConnectionThread(IConnectorSide& gateway);
    ~TConnectionThread() override;

    // pauseFirst: the retry pause comes before the connect procedure.
    std::shared_ptr<TConnectCompletion> Enqueue(std::uint64_t epoch, bool pauseFirst = false);
    // Ends the worker for good without waiting for it: no job starts after it returns, every job
    // waiting or asked for later counts as done (dropped), and a step the worker hands over from
    // now on is refused. A connect procedure under way gives up at its next look at the epoch;
    // the destructor joins it.
    void Stop();

protected:
    void Execute() override;

private:
    struct Job
    {
        std::uint64_t epoch;
        std::shared_ptr<TConnectCompletion> completion;
        bool pauseFirst = false;
    };

    IConnectorSide& gateway_;
    std::mutex mutex_;
    std::deque<Job> jobs_;
    bool stopped_ = false; // under mutex_
};

} // namespace vorn
