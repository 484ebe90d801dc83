/*
 * Drives Synchronize and Post from worker threads and checks where, when and how often their steps
 * run. The test bodies are on the window thread themselves, so a worker's step runs only while the
 * test lets events through, with SpinUntil or FlushWindowThread. Synchronize holds the worker
 * until its step has run or been refused; Post returns at once. The shutdown state is shared by
 * all tests, so it is reset after each one.
 */
#include "platform/Synchronize.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vorn;
using vorn::test::SpinUntil;
using vorn::test::WaitUntil;

namespace {

// Needs a live application object, whose thread counts as the window thread.
bool OnWindowThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Delivers what is still queued for the window thread, so a step that was wrongly kept would
// run now and be seen.
void FlushWindowThread()
{
    // Has to be called on the window thread, since it delivers the events of the thread it runs
    // on.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

class SynchronizeTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so a test that stops halfway does not leave shutdown on
        // for the next one.
        ResetShutdownForTests();
        FlushWindowThread();
    }

    // Runs the window thread's events until every worker is done. Should they hang, shutdown
    // releases them so the test fails instead of blocking.
    static void SpinUntilJoined(std::vector<std::thread>& workers, std::atomic<int>& finished)
    {
        // Each worker must raise the counter as its last act. Joining before all have done so
        // would block the window thread while workers wait for it to run their steps.
        const int count = static_cast<int>(workers.size());
        const bool done = SpinUntil([&] { return finished.load() == count; });
        if (!done)
            BeginShutdown();
        for (auto& worker : workers)
            worker.join();
        // Comes after the joins because a std::thread destroyed while still joinable ends the
        // whole program.
        ASSERT_TRUE(done) << "workers still waiting in Synchronize";
    }
};

TEST_F(SynchronizeTest, RunsAtOnceOnTheWindowThread)
{
    bool ran = false;
    bool innerRan = false;
    // Waiting for its own event loop would block the window thread for good, so the step runs
    // inside the call, and so does the nested one.
    EXPECT_TRUE(Synchronize([&] {
        ran = true;
        EXPECT_TRUE(Synchronize([&] { innerRan = true; }));
    }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(innerRan);
}

TEST_F(SynchronizeTest, WorkerStepsRunOnTheWindowThreadInOrderWhileTheWorkerWaits)
{
    constexpr int kSteps = 200;
    // Needs no lock: the worker reads it only after Synchronize has returned, when the step that
    // wrote it is over.
    std::vector<int> order; // written by the steps only
    bool allOnWindowThread = true;
    bool waitedForEach = true; // the worker's own
    std::atomic<int> finished{0};

    std::vector<std::thread> workers;
    workers.emplace_back([&] {
        for (int i = 0; i < kSteps; ++i) {
            const bool ran = Synchronize([&, i] {
                allOnWindowThread = allOnWindowThread && OnWindowThread();
                order.push_back(i);
            });
            // After step i the list must hold i + 1 entries ending in i. A call that returned too
            // early would find it one short.
            waitedForEach =
                waitedForEach && ran && order.size() == std::size_t(i + 1) && order.back() == i;
        }
        ++finished;
    });
    SpinUntilJoined(workers, finished);

    EXPECT_TRUE(allOnWindowThread);
    EXPECT_TRUE(waitedForEach);
    ASSERT_EQ(order.size(), std::size_t(kSteps));
    for (int i = 0; i < kSteps; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
}

TEST_F(SynchronizeTest, ShutdownReleasesAWaitingWorkerAndTheStepNeverRuns)
{
    std::atomic<bool> ran{false};
    // -1 means the call has not returned, 0 that the step was refused, 1 that it ran.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = Synchronize([&] { ran = true; }) ? 1 : 0; });

    // The window thread runs no events here, so the step stays pending until shutdown.
    const bool pending = WaitUntil([] { return PendingStepsForTests() == 1; });
    // Comes before the ASSERT so that the worker is released and joined even if its step was never
    // seen pending.
    BeginShutdown();
    worker.join();
    ASSERT_TRUE(pending);

    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(PendingStepsForTests(), 0u);
    // Steps are allowed again before the flush; otherwise a step that was wrongly kept could be
    // held back by the shutdown state and go unnoticed.
    ResetShutdownForTests();
    FlushWindowThread();
    EXPECT_FALSE(ran.load());
}

TEST_F(SynchronizeTest, NoStepRunsOnceShutdownHasBegun)
{
    BeginShutdown();
    EXPECT_TRUE(IsShuttingDown());

    bool ranHere = false;
    // Shutdown refuses the window thread's own calls as well, which otherwise run directly.
    EXPECT_FALSE(Synchronize([&] { ranHere = true; }));
    EXPECT_FALSE(ranHere);

    std::atomic<bool> ranFromWorker{false};
    std::atomic<int> result{-1};
    std::thread worker([&] { result = Synchronize([&] { ranFromWorker = true; }) ? 1 : 0; });
    worker.join(); // returns without the window thread's help
    EXPECT_EQ(result.load(), 0);
    FlushWindowThread();
    EXPECT_FALSE(ranFromWorker.load());

    ResetShutdownForTests();
    EXPECT_FALSE(IsShuttingDown());
    EXPECT_TRUE(Synchronize([] {}));
}

TEST_F(SynchronizeTest, ManyWorkersEveryStepRunsExactlyOnce)
{
    constexpr int kWorkers = 8;
    constexpr int kSteps = 300;
    // One slot per step: step 5 of worker 2 is slot 2 * 300 + 5 = 605. Plain ints are enough as
    // long as every step runs on the window thread.
    std::vector<int> runs(kWorkers * kSteps, 0); // written by the steps only
    std::atomic<int> refused{0};
    std::atomic<int> finished{0};

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kSteps; ++i) {
                if (!Synchronize([&, w, i] { ++runs[std::size_t(w * kSteps + i)]; }))
                    ++refused;
            }
            ++finished;
        });
    }
    SpinUntilJoined(workers, finished);

    EXPECT_EQ(refused.load(), 0);
    for (std::size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(runs[i], 1) << "step " << i;
}

TEST_F(SynchronizeTest, ShutdownAmidManyWorkersRunsEachStepThatReportedRunAndNoOther)
{
    constexpr int kWorkers = 8;
    // Far above the 500 runs awaited, so the workers are still busy at shutdown, yet the loops end
    // on their own if it never refuses them.
    constexpr int kMaxSteps = 100000;
    constexpr int kRunsBeforeShutdown = 500;
    std::vector<std::vector<int>> runs(kWorkers, std::vector<int>(kMaxSteps, 0));
    // Each worker writes only its own row, and the test reads the rows after the joins.
    std::vector<std::vector<char>> reported(kWorkers, std::vector<char>(kMaxSteps, 0));
    int totalRuns = 0;
    std::atomic<int> finished{0};

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kMaxSteps; ++i) {
                const bool ran = Synchronize([&, w, i] {
                    ++runs[std::size_t(w)][std::size_t(i)];
                    ++totalRuns;
                });
                reported[std::size_t(w)][std::size_t(i)] = ran ? 1 : 0;
                if (!ran)
                    break;
            }
            ++finished;
        });
    }
    // totalRuns is no atomic: the steps write it on the window thread and the condition reads it
    // there.
    const bool enough = SpinUntil([&] { return totalRuns >= kRunsBeforeShutdown; });
    BeginShutdown();
    for (auto& worker : workers)
        worker.join();
    ASSERT_TRUE(enough);
    EXPECT_EQ(finished.load(), kWorkers);

    // Lifting shutdown and flushing first gives a refused step its last chance to run. It would
    // then show as one run against a report of 0.
    ResetShutdownForTests();
    FlushWindowThread();
    for (std::size_t w = 0; w < std::size_t(kWorkers); ++w)
        for (std::size_t i = 0; i < std::size_t(kMaxSteps); ++i)
            ASSERT_EQ(runs[w][i], reported[w][i]) << "worker " << w << " step " << i;
}

TEST_F(SynchronizeTest, AThrowingStepIsReportedOnTheWindowThreadAndTheWorkerGoesOn)
{
    QString message;
    bool reportedOnWindowThread = false;
    // The handler writes the locals above without a lock, and they are read only once the worker
    // has been joined.
    const vorn::test::THandlerGuard<StepErrorHandler> stepErrors(
        SetStepErrorHandler, [&](const QString& m) {
            message = m;
            reportedOnWindowThread = OnWindowThread();
        });

    std::atomic<int> results{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    workers.emplace_back([&] {
        // A step that throws still counts as run, so both calls return true and the result is 2.
        if (Synchronize([] { throw std::runtime_error("step failed"); }))
            ++results;
        if (Synchronize([] {}))
            ++results;
        ++finished;
    });
    SpinUntilJoined(workers, finished);

    EXPECT_EQ(results.load(), 2);
    EXPECT_EQ(message, QStringLiteral("step failed"));
    EXPECT_TRUE(reportedOnWindowThread);
}

TEST_F(SynchronizeTest, AThrowingStepOnTheWindowThreadReachesTheCaller)
{
    // Here the exception passes straight through the call and does not go to the step error
    // handler.
    EXPECT_THROW(Synchronize([] { throw std::runtime_error("direct"); }), std::runtime_error);
}

TEST_F(SynchronizeTest, RefusedThreadIsReleasedAndRefusedUntilAllowed)
{
    std::atomic<std::thread::id> workerThread{};
    std::atomic<bool> go{false};
    std::atomic<int> first{-1};
    std::atomic<int> second{-1};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        // Stored before the first call, so the id is set by the time that call's step is seen
        // pending.
        workerThread = std::this_thread::get_id();
        first = Synchronize([&] { ran = true; }) ? 1 : 0;
        // Holds the worker until its release has been observed, so the second call is made while
        // the thread is refused.
        while (!go)
            std::this_thread::yield();
        second = Synchronize([&] { ran = true; }) ? 1 : 0;
    });

    const bool pending = WaitUntil([] { return PendingStepsForTests() == 1; });
    RefuseStepsOf(workerThread.load());
    const bool released = WaitUntil([&] { return first.load() != -1; });
    // If the refusal did not release the worker, shutdown does, and the join below cannot hang.
    if (!released)
        BeginShutdown();
    go = true;
    worker.join();
    // Done after the join, because the system may give the id of a finished thread to a later one,
    // which would then be refused.
    AllowStepsOf(workerThread.load());
    ASSERT_TRUE(pending);
    ASSERT_TRUE(released);

    EXPECT_EQ(first.load(), 0);
    EXPECT_EQ(second.load(), 0);
    FlushWindowThread();
    EXPECT_FALSE(ran.load());
}

} // namespace

// Post does not wait: the workers go on at once, and each step runs later on the window thread,
// those of one worker in the order posted; none runs once shutdown has begun.
TEST_F(SynchronizeTest, PostedStepsRunLaterOnTheWindowThreadInOrderAndNotAfterShutdown)
{
    constexpr int kWorkers = 4;
    constexpr int kSteps = 50;
    std::vector<std::vector<int>> seen(kWorkers);
    std::atomic<int> offThread{0};
    std::atomic<int> posted{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kSteps; ++i) {
                // The numbers are captured by value, since the loop has moved on by the time the
                // step runs. The lists outlive the steps because the test waits for all of them.
                Post([&, w, i] {
                    if (!OnWindowThread())
                        ++offThread;
                    seen[std::size_t(w)].push_back(i);
                });
                ++posted;
            }
        });
    }
    for (auto& worker : workers)
        worker.join(); // without the window thread having run anything: no waiting
    EXPECT_EQ(posted.load(), kWorkers * kSteps);
    ASSERT_TRUE(SpinUntil([&] {
        int n = 0;
        for (const auto& s : seen)
            n += int(s.size());
        return n == kWorkers * kSteps;
    }));
    EXPECT_EQ(offThread.load(), 0);
    // Order is checked within each worker's list only; steps of different workers may mix freely.
    for (const auto& s : seen)
        for (int i = 0; i < kSteps; ++i)
            EXPECT_EQ(s[std::size_t(i)], i);

    bool ran = false;
    std::thread late([&] { Post([&] { ran = true; }); });
    // The join makes sure the step is in the queue before shutdown begins.
    late.join();
    BeginShutdown();
    FlushWindowThread();
    EXPECT_FALSE(ran) << "a step still queued at shutdown is dropped";
    std::thread after([&] { Post([&] { ran = true; }); });
    after.join();
    FlushWindowThread();
    EXPECT_FALSE(ran);
}
