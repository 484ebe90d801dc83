/*
 * A one-way latch: the flag is set under the mutex and never cleared, so a Wait begun after Finish
 * returns true at once.
 */
#include "gateway/ConnectCompletion.h"

#include <utility>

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
    return done_.wait(lock, std::move(stop), [this] { return finished_; });
}

bool TConnectCompletion::Finished()
{
    std::lock_guard lock(mutex_);
    return finished_;
}

} // namespace vorn
