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
class TWorkerThread : public QThread
{
    Q_OBJECT
public:
    explicit TWorkerThread(QObject* parent = nullptr);
    ~TWorkerThread() override; // terminates and joins

    void Resume();
    void Terminate();
    bool Terminated() const;
    bool Suspended() const;          // parked in Suspend(), or never started
    bool WaitingForFirstStart() const;

protected:
    // The worker's body. Runs on the worker thread after the first Resume().
    virtual void Execute() = 0;
    // Parks the calling worker until resumed. Returns false when terminated.
    bool Suspend();
    // Waits like Suspend, but at most ms milliseconds; true when woken or timed out, false when
    // terminated. For pauses that must end early at shutdown.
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
