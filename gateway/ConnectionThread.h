#pragma once

#include "gateway/Gateway.h"
#include "platform/WorkerThread.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace vorn {

// Tells a waiting thread that a piece of connection work has run (or will never run).
struct TGateway::Completion
{
    void Finish();
    // Waits until finished; gives up when stop() turns true (checked every few milliseconds).
    bool Wait(const std::function<bool()>& stop);

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
};

// TConnectionThread: runs the start-up connect procedure, then every connect procedure asked
// for, one after the other, each under the epoch it was asked in: one asked before a later
// disconnect is dropped.
class TConnectionThread : public TWorkerThread
{
public:
    explicit TConnectionThread(TGateway& gateway);
    ~TConnectionThread() override;

    std::shared_ptr<TGateway::Completion> Enqueue(std::uint64_t epoch);

protected:
    void Execute() override;

private:
    struct Job
    {
        std::uint64_t epoch;
        std::shared_ptr<TGateway::Completion> completion;
    };

    TGateway& gateway_;
    std::mutex mutex_;
    std::deque<Job> jobs_;
};

} // namespace vorn
