#include "platform/WorkerThread.h"

#include "platform/Synchronize.h"

#include <QtGlobal>
#include <chrono>
#include <exception>

namespace vorn {

TWorkerThread::TWorkerThread(QObject* parent) : QThread(parent) {}

TWorkerThread::~TWorkerThread()
{
    Terminate();
    if (QThread::currentThread() != this)
        wait();
    AllowStepsOf(this);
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
        start();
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
    // Releases the body if it is waiting for the window thread, which may be the thread about
    // to join it.
    RefuseStepsOf(this);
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
    pending_ = false;
    return true;
}

bool TWorkerThread::SleepFor(int ms)
{
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminated_; });
    return !terminated_;
}

void TWorkerThread::run()
{
    {
        std::lock_guard lock(mutex_);
        if (terminated_)
            return;
    }
    try {
        Execute();
    } catch (const std::exception& e) {
        // Nothing above run() could handle it: the thread would end the whole process.
        qCritical("Worker thread ended by an error: %s", e.what());
    } catch (...) {
        qCritical("Worker thread ended by an unknown error");
    }
}

} // namespace vorn
