#include "gateway/ConnectionThread.h"

namespace vorn {

TConnectionThread::TConnectionThread(IConnectorSide& gateway) : gateway_(gateway) {}

TConnectionThread::~TConnectionThread()
{
    Terminate();
    Wait();
    std::lock_guard lock(mutex_);
    for (Job& job : jobs_)
        job.completion->Finish();
}

std::shared_ptr<TConnectCompletion> TConnectionThread::Enqueue(std::uint64_t epoch)
{
    auto completion = std::make_shared<TConnectCompletion>();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{epoch, completion});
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
        if (job.epoch == gateway_.Epoch())
            gateway_.ConnectProcedure(job.epoch);
        job.completion->Finish();
    }
}

} // namespace vorn
