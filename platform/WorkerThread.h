#pragma once

#include <QThread>
#include <condition_variable>
#include <mutex>

namespace vorn {

// A worker that is created suspended, suspends itself and is resumed by others.
//
// Resume() on a worker that never ran starts it; on a suspended one it wakes it; on a running
// one it leaves a wake-up pending, so the next Suspend() returns at once: a Resume that races a
// Suspend is never lost. Terminate() asks the body to end and releases a Suspend() for good.
//
// The destructor can only join once the subclass is already gone: a subclass whose Execute()
// uses its own members calls Terminate() and wait() in its own destructor.
class TWorkerThread : public QThread
{
    Q_OBJECT
public:
    explicit TWorkerThread(QObject* parent = nullptr);
    ~TWorkerThread() override; // terminates and joins

    void Resume();
    void Terminate();
    bool Terminated() const;
    bool Suspended() const; // parked in Suspend(), or never started
    bool WaitingForFirstStart() const;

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

private:
    void run() final;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool started_ = false;
    bool parked_ = false;
    bool pending_ = false;
    bool terminated_ = false;
};

} // namespace vorn
