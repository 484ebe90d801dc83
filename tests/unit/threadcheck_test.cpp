// The window thread's models refuse a worker: the call ends the process with a message naming
// the method, so a test that makes one fails where it is made.
#include "app/Roster.h"
#include "gateway/CommandQueue.h"
#include "platform/Synchronize.h"
#include "platform/ThreadCheck.h"
#include "support/SpinUntil.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace vorn;
using vorn::test::SpinUntil;

namespace {

void OnWorker(const std::function<void()>& call)
{
    std::thread worker(call);
    worker.join();
}

struct TModels
{
    TModels()
    {
        queue.AppendCommand("/whois alice", CommandKind::Program);
        roster.Append("alice");
    }
    TCommandQueue queue;
    TRosterModel roster;
};

struct TOffThreadCall
{
    const char* name;
    std::function<void(TModels&)> call;
    const char* message; // what the abort must print
};

void PrintTo(const TOffThreadCall& c, std::ostream* out)
{
    *out << c.name;
}

class WindowThreadCheck : public ::testing::TestWithParam<TOffThreadCall>
{
protected:
    // The death test's child starts afresh from main rather than forking a process that already
    // runs threads (the sanitizer builds' workers among them).
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(WindowThreadCheck, AbortsWhenAWorkerCalls)
{
#ifndef VORN_THREAD_CHECKS
    GTEST_SKIP() << "built without VORN_THREAD_CHECKS";
#endif
    const TOffThreadCall& c = GetParam();
    TModels models;
    c.call(models); // the window thread may
    EXPECT_DEATH(OnWorker([&] { c.call(models); }), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Models, WindowThreadCheck,
    ::testing::Values(
        TOffThreadCall{"QueueInsert",
                       [](TModels& m) { m.queue.InsertCommand("/away", CommandKind::Program); },
                       "TCommandQueue::InsertCommand\\(.*called off the window thread"},
        TOffThreadCall{"QueueHead", [](TModels& m) { (void)m.queue.Head(); },
                       "TCommandQueue::Head\\(.*called off the window thread"},
        TOffThreadCall{"QueueCount", [](TModels& m) { (void)m.queue.Count(); },
                       "TCommandQueue::Count\\(.*called off the window thread"},
        TOffThreadCall{"RosterAppend", [](TModels& m) { m.roster.Append("bob"); },
                       "TRosterModel::Append\\(.*called off the window thread"},
        TOffThreadCall{"RosterFind", [](TModels& m) { (void)m.roster.FindEntry("alice"); },
                       "TRosterModel::FindEntry\\(.*called off the window thread"},
        TOffThreadCall{"RosterAt", [](TModels& m) { (void)m.roster.At(0); },
                       "TRosterModel::At\\(.*called off the window thread"}),
    [](const ::testing::TestParamInfo<TOffThreadCall>& row) {
        return std::string(row.param.name);
    });

// The way a worker is meant to reach them: a step handed to the window thread.
TEST(WindowThreadCheck, AWorkerReachesTheModelsThroughSynchronize)
{
    TModels models;
    EXPECT_TRUE(OnWindowThread());
    std::atomic<bool> workerOnWindowThread{true};
    std::atomic<bool> ran{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        workerOnWindowThread = OnWindowThread();
        ran = Synchronize([&] {
            models.queue.InsertCommand("/away", CommandKind::Program);
            models.roster.Append("bob");
        });
        done = true;
    });
    const bool finished = SpinUntil([&] { return done.load(); });
    if (!finished)
        BeginShutdown();
    worker.join();
    ResetShutdownForTests();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(workerOnWindowThread.load());
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(models.queue.Head()->text, "/away");
    EXPECT_EQ(models.roster.FindEntry("bob"), 1);
}

} // namespace
