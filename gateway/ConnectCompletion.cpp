#include "gateway/ConnectCompletion.h"

namespace vorn {

void TConnectCompletion::Finish()
{
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
}

bool TConnectCompletion::Wait(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    return done_.wait(lock, stop, [this] { return finished_; });
}

} // namespace vorn
