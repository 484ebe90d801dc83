#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace vorn {

// Tells a waiting thread that a connect procedure asked for has run (or will never run).
class TConnectCompletion
{
public:
    void Finish();
    // Waits until finished, or until stop is requested; true when finished. Either may have
    // come before the wait began. A default token never stops the wait.
    bool Wait(std::stop_token stop = {});
    // Whether it has finished, without waiting: for a thread that may not block, such as the
    // window thread, which the work may hand steps to.
    bool Finished();

private:
    std::mutex mutex_;
    std::condition_variable_any done_;
    bool finished_ = false;
};

} // namespace vorn
