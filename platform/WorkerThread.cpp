/*
 * Runs Execute() on a std::thread that the first Resume() starts, and lets other threads wake it,
 * end it or wait for it. The flags under mutex_ hold its state: wake_ tells the worker that
 * pending_ or terminated_ changed, and finishedChanged_ tells waiters that the body is over.
 * Termination is final, as Resume() then does nothing.
 */
#include "platform/WorkerThread.h"

#include "platform/Synchronize.h"

#include <QtGlobal>
#include <chrono>
#include <exception>

namespace vorn {

TWorkerThread::TWorkerThread() = default;

TWorkerThread::~TWorkerThread()
{
    // Must precede Wait(): a worker parked in Suspend() would otherwise never end, and the join
    // would block forever.
    Terminate();
    Wait();
    std::thread::id id;
    {
        std::lock_guard lock(mutex_);
        id = id_;
    }
    // Only after the join, since the system may give this id to a later thread.
    if (id != std::thread::id())
        AllowStepsOf(id);
}

void TWorkerThread::Wait()
{
    // A thread that joined itself would deadlock.
    if (IsCurrentThread())
        return;
    std::thread joining;
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable())
            return;
        // Moved out so that the join runs without mutex_, which Run() needs to set finished_.
        joining = std::move(thread_);
    }
    joining.join();
}

bool TWorkerThread::WaitFinished(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock lock(mutex_);
        // A worker that never started counts as ended, so the result is true at once.
        if (!finishedChanged_.wait_for(lock, timeout, [this] { return !started_ || finished_; }))
            return false;
    }
    Wait();
    return true;
}

bool TWorkerThread::IsRunning() const
{
    std::lock_guard lock(mutex_);
    return started_ && !finished_;
}

bool TWorkerThread::IsFinished() const
{
    std::lock_guard lock(mutex_);
    return started_ && finished_;
}

bool TWorkerThread::IsCurrentThread() const
{
    std::lock_guard lock(mutex_);
    return started_ && id_ == std::this_thread::get_id();
}

void TWorkerThread::Resume()
{
    std::lock_guard lock(mutex_);
    if (terminated_)
        return;
    if (!started_) {
        // Under the lock, so that a Terminate() racing this either comes first (no start) or
        // finds the thread started, and the destructor never misses a thread to join.
        started_ = true;
        thread_ = std::thread([this] { Run(); });
        // Kept apart from thread_, which loses its id once Wait() moves it out.
        id_ = thread_.get_id();
        return;
    }
    pending_ = true;
    wake_.notify_all();
}

void TWorkerThread::Terminate()
{
    {
        std::lock_guard lock(mutex_);
        terminated_ = true;
        wake_.notify_all();
    }
    // Outside the lock, because stop callbacks run inside this call and may use methods that take
    // mutex_.
    stop_.request_stop();
    // Releases the body if it is waiting for the window thread, which may be the thread about
    // to join it.
    std::thread::id id;
    {
        std::lock_guard lock(mutex_);
        id = id_;
    }
    if (id != std::thread::id())
        RefuseStepsOf(id);
}

bool TWorkerThread::Terminated() const
{
    std::lock_guard lock(mutex_);
    return terminated_;
}

bool TWorkerThread::Suspended() const
{
    std::lock_guard lock(mutex_);
    return !started_ || parked_;
}

bool TWorkerThread::WaitingForFirstStart() const
{
    std::lock_guard lock(mutex_);
    return !started_;
}

bool TWorkerThread::Suspend()
{
    std::unique_lock lock(mutex_);
    if (!pending_ && !terminated_) {
        parked_ = true;
        wake_.wait(lock, [this] { return pending_ || terminated_; });
        parked_ = false;
    }
    if (terminated_)
        return false;
    // A flag, not a count: two Resume() calls on a running worker let one Suspend() through, and
    // the next one parks.
    pending_ = false;
    return true;
}

bool TWorkerThread::SleepFor(int ms)
{
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminated_; });
    return !terminated_;
}

void TWorkerThread::Run()
{
    bool go = false;
    {
        std::lock_guard lock(mutex_);
        // Terminate() may have come between the start and this point; Execute() is then skipped,
        // but finished_ is still set below.
        go = !terminated_;
    }
    if (go) {
        try {
            Execute();
        } catch (const std::exception& e) {
            // Nothing above Run() could handle it: the thread would end the whole process.
            qCritical("Worker thread ended by an error: %s", e.what());
        } catch (...) {
            qCritical("Worker thread ended by an unknown error");
        }
    }
    std::lock_guard lock(mutex_);
    finished_ = true;
    finishedChanged_.notify_all();
}

} // namespace vorn
