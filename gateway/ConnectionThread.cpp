/*
 * Runs connect procedures one at a time on a worker thread: Enqueue adds a job under the mutex and
 * wakes the worker, and Execute takes jobs from the front, suspending itself when there are none.
 */
#include "gateway/ConnectionThread.h"

namespace vorn {

TConnectionThread::TConnectionThread(IConnectorSide& gateway) : gateway_(gateway) {}

TConnectionThread::~TConnectionThread()
{
    Stop();
    Wait();
}

void TConnectionThread::Stop()
{
    Terminate();
    // The lock Enqueue checks stopped_ under: a job still queued is finished here, and a later one
    // is finished there unqueued.
    std::lock_guard lock(mutex_);
    stopped_ = true;
    for (Job& job : jobs_)
        job.completion->Finish();
    jobs_.clear();
}

std::shared_ptr<TConnectCompletion> TConnectionThread::Enqueue(std::uint64_t epoch, bool pauseFirst)
{
    auto completion = std::make_shared<TConnectCompletion>();
    {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            completion->Finish();
            return completion;
        }
        jobs_.push_back(Job{epoch, completion, pauseFirst});
    }
    Resume();
    return completion;
}

void TConnectionThread::Execute()
{
    gateway_.ConnectProcedure(gateway_.Epoch());
    while (!Terminated()) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                job.completion = nullptr;
            } else {
                job = jobs_.front();
                jobs_.pop_front();
            }
        }
        if (!job.completion) {
            if (!Suspend())
                return;
            continue;
        }
        // A job of a past epoch or with a cancelled pause is skipped, but Finish still follows, so
        // its waiter is released.
        if (job.epoch == gateway_.Epoch() &&
            (!job.pauseFirst || gateway_.PauseBeforeRetry(job.epoch)))
            gateway_.ConnectProcedure(job.epoch);
        job.completion->Finish();
    }
}

} // namespace vorn
