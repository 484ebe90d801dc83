#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vorn {

// A worker that is created suspended, suspends itself and is resumed by others.
//
// Resume() on a worker that never ran starts it; on a suspended one it wakes it; on a running
// one it leaves a wake-up pending, so the next Suspend() returns at once: a Resume that races a
// Suspend is never lost. Terminate() asks the body to end and releases a Suspend() for good.
//
// A std::thread underneath, not a QThread: every lock the workers share is then one the thread
// sanitizer can see.
//
// The destructor can only join once the subclass is already gone: a subclass whose Execute()
// uses its own members calls Terminate() and Wait() in its own destructor.
class TWorkerThread
{
public:
    TWorkerThread();
    virtual ~TWorkerThread(); // terminates and joins
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    void Resume();
    void Terminate();
    bool Terminated() const;
    bool Suspended() const; // parked in Suspend(), or never started
    bool WaitingForFirstStart() const;

    // Joins the body (returns at once when it never started, or on the worker itself).
    void Wait();
    // Waits at most timeout for the body to end; true when it has.
    bool WaitFinished(std::chrono::milliseconds timeout);
    bool IsRunning() const;  // started and not finished
    bool IsFinished() const; // started and finished
    bool IsCurrentThread() const;

protected:
    // The worker's body. Runs on the worker thread after the first Resume().
    virtual void Execute() = 0;
    // Parks the calling worker until resumed. Returns false when terminated. A step handed to the
    // window thread (Synchronize) by a terminated worker is refused too.
    bool Suspend();
    // Pauses for ms milliseconds; true when the time is up, false when terminated (at once, or
    // as soon as Terminate() is called). A Resume() meanwhile does not cut the pause short: it
    // stays pending for the next Suspend(), so a paced pause keeps its length.
    bool SleepFor(int ms);
    // Stop is requested by Terminate(): a wait of the body's own that takes this token ends
    // then, as Suspend() and SleepFor() do.
    std::stop_token StopToken() const { return stop_.get_token(); }

private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finishedChanged_;
    std::thread thread_;
    std::thread::id id_;
    bool started_ = false;
    bool finished_ = false;
    bool parked_ = false;
    bool pending_ = false;
    bool terminated_ = false;
    std::stop_source stop_;
};

} // namespace vorn
