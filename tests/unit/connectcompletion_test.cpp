// A connect completion's wait ends when the job has run or when its waiter is told to stop,
// whichever comes first, also when it came before the wait began.
#include "gateway/ConnectCompletion.h"
#include "platform/WorkerThread.h"
#include "support/SpinUntil.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stop_token>
#include <thread>

using namespace vorn;
using vorn::test::kGenerousGuard;

namespace {

struct TBeforeTheWait
{
    const char* name;
    bool finish;
    bool stop;
    bool finished; // what Wait answers
};

void PrintTo(const TBeforeTheWait& c, std::ostream* out)
{
    *out << c.name;
}

class ConnectCompletionBefore : public ::testing::TestWithParam<TBeforeTheWait>
{
};

TEST_P(ConnectCompletionBefore, EndsTheWaitAtOnce)
{
    const TBeforeTheWait& c = GetParam();
    TConnectCompletion completion;
    std::stop_source stop;
    if (c.finish)
        completion.Finish();
    if (c.stop)
        stop.request_stop();
    EXPECT_EQ(completion.Wait(stop.get_token()), c.finished);
}

INSTANTIATE_TEST_SUITE_P(ConnectCompletion, ConnectCompletionBefore,
                         ::testing::Values(TBeforeTheWait{"Finished", true, false, true},
                                           TBeforeTheWait{"Stopped", false, true, false},
                                           TBeforeTheWait{"FinishedAndStopped", true, true, true}),
                         [](const ::testing::TestParamInfo<TBeforeTheWait>& row) {
                             return std::string(row.param.name);
                         });

TEST(ConnectCompletion, AFinishOnAnotherThreadEndsTheWait)
{
    TConnectCompletion completion;
    std::thread finisher([&] { completion.Finish(); });
    EXPECT_TRUE(completion.Wait());
    finisher.join();
}

// As the reader waits for its flood reconnection: terminating it ends the wait, though the job
// never runs.
class WaitingWorker : public TWorkerThread
{
public:
    explicit WaitingWorker(TConnectCompletion& completion) : completion_(completion) {}
    ~WaitingWorker() override
    {
        Terminate();
        Wait();
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{true};

protected:
    void Execute() override
    {
        entered = true;
        finished = completion_.Wait(StopToken());
    }

private:
    TConnectCompletion& completion_;
};

TEST(ConnectCompletion, TerminatingTheWaitingWorkerEndsItsWait)
{
    TConnectCompletion completion;
    WaitingWorker worker(completion);
    worker.Resume();
    ASSERT_TRUE(vorn::test::WaitUntil([&] { return worker.entered.load(); }));
    worker.Terminate();
    ASSERT_TRUE(worker.WaitFinished(kGenerousGuard)) << "the wait did not end";
    EXPECT_FALSE(worker.finished.load());
}

} // namespace
