/*
 * Checks how a worker thread starts, parks, wakes and ends. TestWorker runs a lambda as the
 * thread's body, and the tests steer it with latches and read atomics that it sets. The first
 * Resume starts the body, a later one releases a Suspend or is kept for the next, and Terminate
 * makes the waits return false. ParkedWorker repeats the ending tests for each kind of wait.
 * Result atomics start at -1, so a call that has not returned differs from one that returned
 * false.
 */
#include "platform/Synchronize.h"
#include "platform/WorkerThread.h"
#include "support/SpinUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <stdexcept>
#include <utility>

using namespace vorn;
using vorn::test::kGenerousGuard;
using vorn::test::WaitUntil;

namespace {

// Runs the given function on the worker thread and passes itself in, so that the body can call the
// waits made public here.
class TestWorker : public TWorkerThread
{
public:
    using Body = std::function<void(TestWorker&)>;
    explicit TestWorker(Body body) : body_(std::move(body)) {}
    // The thread must be joined here: body_ is destroyed right after this destructor, before the
    // base class's, and a running body would lose its own function. Terminate comes first, since
    // Wait alone would hang on a parked body. Tests declare what the body captures before the
    // worker, so it outlives the join.
    ~TestWorker() override
    {
        Terminate();
        Wait();
    }

    using TWorkerThread::SleepFor;
    using TWorkerThread::Suspend;

    // A guard against a hang, not a measurement.
    bool Finishes() { return WaitFinished(kGenerousGuard); }

protected:
    void Execute() override { body_(*this); }

private:
    Body body_;
};

TEST(WorkerThread, NeverRunsBeforeTheFirstResume)
{
    // Read after the inner block, so the destruction of a worker that was never started is covered
    // too.
    std::atomic<bool> ran{false};
    {
        TestWorker worker([&](TestWorker&) { ran = true; });
        EXPECT_TRUE(worker.WaitingForFirstStart());
        EXPECT_TRUE(worker.Suspended());
        EXPECT_FALSE(worker.IsRunning());
    }
    EXPECT_FALSE(ran.load());
}

TEST(WorkerThread, FirstResumeStartsTheBodyOnItsOwnThreadOnce)
{
    std::atomic<int> runs{0};
    std::atomic<bool> onWorkerThread{false};
    TestWorker worker([&](TestWorker& self) {
        onWorkerThread = self.IsCurrentThread();
        ++runs;
    });
    worker.Resume();
    EXPECT_FALSE(worker.WaitingForFirstStart());
    ASSERT_TRUE(worker.Finishes());
    worker.Resume(); // a finished body is not run again
    ASSERT_TRUE(worker.Finishes());
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(onWorkerThread.load());
}

// The latches fix the order: the body reports that it runs, then is held before its first Suspend
// until the second Resume has been made.
TEST(WorkerThread, ResumeBeforeTheBodyReachesSuspendIsKept)
{
    std::latch running(1);
    std::latch mayGoOn(1);
    std::atomic<int> suspendResult{-1};
    std::atomic<int> secondResult{-1};
    TestWorker worker([&](TestWorker& self) {
        running.count_down();
        mayGoOn.wait();
        suspendResult = self.Suspend() ? 1 : 0;
        secondResult = self.Suspend() ? 1 : 0; // one Resume, one wake: this one parks
    });
    worker.Resume();
    running.wait();
    worker.Resume(); // the body is busy, not parked
    mayGoOn.count_down();

    ASSERT_TRUE(WaitUntil([&] { return suspendResult.load() != -1; }));
    EXPECT_EQ(suspendResult.load(), 1);
    ASSERT_TRUE(WaitUntil([&] { return worker.Suspended(); }));
    // Still -1: the second Suspend has not returned, so the early Resume was spent on the first
    // one alone.
    EXPECT_EQ(secondResult.load(), -1);
    worker.Resume();
    ASSERT_TRUE(worker.Finishes());
    EXPECT_EQ(secondResult.load(), 1);
}

// Waiting for wake i before sending the next Resume pairs them one to one, so the total must be
// exact. The Resume before the loop only starts the body and must not count as a wake. The body's
// loop ends when the destructor's Terminate makes Suspend return false.
TEST(WorkerThread, ResumeRacingSuspendIsNeverLost)
{
    constexpr int kRounds = 20000;
    std::atomic<int> wakes{0};
    TestWorker worker([&](TestWorker& self) {
        while (self.Suspend())
            ++wakes;
    });
    worker.Resume();
    // Each Resume lands while the body is anywhere between its last wake and parking again.
    for (int i = 1; i <= kRounds; ++i) {
        worker.Resume();
        ASSERT_TRUE(WaitUntil([&] { return wakes.load() >= i; })) << "wake " << i << " lost";
    }
    EXPECT_EQ(wakes.load(), kRounds);
}

TEST(WorkerThread, SleepForKeepsAResumeForTheNextSuspend)
{
    std::latch running(1);
    std::latch mayGoOn(1);
    std::atomic<int> slept{-1};
    std::atomic<int> resumed{-1};
    TestWorker worker([&](TestWorker& self) {
        running.count_down();
        mayGoOn.wait();
        // Runs its full time although a Resume is already waiting. Had it taken that Resume, the
        // Suspend after it would park and Finishes would reach its time limit.
        slept = self.SleepFor(1) ? 1 : 0;
        resumed = self.Suspend() ? 1 : 0;
    });
    worker.Resume();
    running.wait();
    worker.Resume();
    mayGoOn.count_down();
    ASSERT_TRUE(worker.Finishes()) << "the pause used up the Resume";
    EXPECT_EQ(slept.load(), 1);
    EXPECT_EQ(resumed.load(), 1);
}

enum class Wait
{
    Suspend,
    SleepFor,
    Synchronize
};

struct WaitCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    Wait wait;
};

// A worker parked in each of the ways it can wait for others.
class ParkedWorker : public ::testing::TestWithParam<WaitCase>
{
protected:
    void TearDown() override
    {
        // Delivers what is still queued for this thread. The worker is gone by now, so a step it
        // left behind would run here and be noticed.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(stepRan_.load()) << "a step ran after its worker was let go";
    }

    // Returns once the worker has reached the wait under test. The body stores that wait's result
    // and then tries a Suspend, which shows whether the release lasts.
    std::unique_ptr<TestWorker> StartParked()
    {
        auto worker = std::make_unique<TestWorker>([this](TestWorker& self) {
            entered_ = true;
            bool result = false;
            switch (GetParam().wait) {
            case Wait::Suspend:
                result = self.Suspend();
                break;
            case Wait::SleepFor:
                // A whole day in milliseconds, so only Terminate can end it within the test.
                result = self.SleepFor(24 * 60 * 60 * 1000);
                break;
            case Wait::Synchronize:
                result = Synchronize([this] { stepRan_ = true; });
                break;
            }
            result_ = result ? 1 : 0;
            again_ = self.Suspend() ? 1 : 0;
        });
        worker->Resume();
        // The window thread runs no events here, so a handed-over step stays pending.
        EXPECT_TRUE(WaitUntil([&] {
            switch (GetParam().wait) {
            case Wait::Suspend:
                return worker->Suspended();
            case Wait::SleepFor:
                // Set just before the call, so Terminate may arrive shortly before the sleep
                // begins; it must return false either way.
                return entered_.load();
            case Wait::Synchronize:
                return PendingStepsForTests() == 1;
            }
            return false;
        }));
        return worker;
    }

    std::atomic<bool> entered_{false};
    std::atomic<bool> stepRan_{false};
    std::atomic<int> result_{-1};
    std::atomic<int> again_{-1};
};

TEST_P(ParkedWorker, TerminateReleasesItForGood)
{
    auto worker = StartParked();
    worker->Terminate();
    EXPECT_TRUE(worker->Terminated());
    ASSERT_TRUE(worker->Finishes());
    EXPECT_EQ(result_.load(), 0);
    EXPECT_EQ(again_.load(), 0);
    worker->Resume(); // no effect once terminated
    EXPECT_TRUE(worker->IsFinished());
}

TEST_P(ParkedWorker, DestructorEndsAndJoinsIt)
{
    auto worker = StartParked();
    worker.reset();
    // No waiting is needed: the destructor has joined the thread, so both results are final.
    EXPECT_EQ(result_.load(), 0);
    EXPECT_EQ(again_.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Waits, ParkedWorker,
                         ::testing::Values(WaitCase{"Suspend", Wait::Suspend},
                                           WaitCase{"SleepFor", Wait::SleepFor},
                                           WaitCase{"Synchronize", Wait::Synchronize}),
                         [](const auto& row) { return row.param.name; });

// Terminate wins over a later Resume, and Wait must return for a thread that never started.
TEST(WorkerThread, TerminatedBeforeTheFirstResumeNeverRuns)
{
    std::atomic<bool> ran{false};
    TestWorker worker([&](TestWorker&) { ran = true; });
    worker.Terminate();
    worker.Resume();
    EXPECT_FALSE(worker.IsRunning());
    worker.Wait();
    EXPECT_FALSE(ran.load());
}

// The exception leaves Execute, so it has to be caught on the worker thread; the test process goes
// on and the worker counts as finished.
TEST(WorkerThread, AnErrorEndsOnlyTheBody)
{
    TestWorker worker([](TestWorker&) { throw std::runtime_error("body failed"); });
    worker.Resume();
    EXPECT_TRUE(worker.Finishes());
}

} // namespace
