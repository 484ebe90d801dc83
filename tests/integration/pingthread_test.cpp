/*
 * Tests TPingThread, which pings a host cycle after cycle while the toolbar is shown and parks
 * once it is hidden or an echo fails. The fixture gives it hooks for the host, the updates and the
 * failures, and a factory that makes its echoer around a cancel descriptor. Scripted tests push
 * one result per echo, so pushing nothing holds the thread inside an echo; the others send real
 * ICMP echoes. A thread is created parked: a test builds it, calls ToolbarShownChanged(true), then
 * waits on counters, because echoes run on the ping thread while updates arrive on the window
 * thread.
 */
#include "config/Timing.h"
#include "ping/PingMessages.h"
#include "ping/PingStats.h"
#include "ping/PingThread.h"
#include "ping/ui/PingUnit.h"
#include "platform/IcmpEcho.h"
#include "support/PrivateNetwork.h"
#include "support/Recorders.h"
#include "support/ScriptedEchoer.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace vorn;
using namespace vorn::test;

namespace {

// Hands each echo to the real one and tells what came of it.
class TRecordingEchoer final : public IEchoer
{
public:
    // Owned by the test, not by the echoer, which goes with the thread: the last outcome can still
    // be read after thread.reset(). Atomic because the ping thread writes while the test polls.
    struct TSeen
    {
        std::atomic<int> calls{0};
        std::atomic<TEchoOutcome> last{TEchoOutcome::Lost};
    };

    TRecordingEchoer(int cancelFd, TSeen& seen)
        : real_({TIcmpSocketKind::Any, cancelFd}), seen_(seen)
    {}

    TEchoResult Echo(const QByteArray& host, int timeoutMs) override
    {
        // Counted before the real call, so a count of 1 says that the echo has begun, not that it
        // has ended; the outcome is stored only once the call returns.
        ++seen_.calls;
        const TEchoResult result = real_.Echo(host, timeoutMs);
        seen_.last = result.outcome;
        return result;
    }

private:
    TIcmpEchoer real_;
    TSeen& seen_;
};

class PingThread : public testing::Test
{
protected:
    void SetUp() override
    {
        TTimings t;
        t.pingPauseMs = 1;
        // A wait that only the cancel signal can end in a test's time.
        t.pingTimeoutMs = 600000;
        SetTimings(t);
    }
    // Runs after a failed ASSERT or a skip too, so the ping thread ends while the whole fixture is
    // still alive.
    void TearDown() override { thread.reset(); }

    TPingThreadHooks Hooks()
    {
        TPingThreadHooks hooks;
        hooks.host = [this] {
            std::lock_guard lock(hostMutex);
            return host;
        };
        hooks.update = [this](const TPingResult& result) {
            // A latch: one update on a wrong thread turns it false for the rest of the test. The
            // updates list has no mutex because it relies on this same rule.
            onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
            updates.append(result);
        };
        hooks.failure = [this](TPingMessage message) {
            std::lock_guard lock(failureMutex);
            failures.append(message);
        };
        return hooks;
    }

    TScriptedEchoer& StartScripted()
    {
        // The factory has to run inside the constructor, since scripted is dereferenced as soon as
        // that returns. The thread owns the echoer; scripted only points at it and must not be
        // used after the thread is reset.
        thread = std::make_unique<TPingThread>(
            [this](int fd) {
                auto echoer = std::make_unique<TScriptedEchoer>(fd, &cancelledInWait);
                scripted = echoer.get();
                return echoer;
            },
            Hooks());
        return *scripted;
    }

    int Failures()
    {
        std::lock_guard lock(failureMutex);
        return int(failures.size());
    }

    void SetHost(const QByteArray& h)
    {
        std::lock_guard lock(hostMutex);
        host = h;
    }

    // The second condition leaves out a thread that has not had its first show, so this is true
    // only for one that ran and then stopped.
    bool Parked() const { return thread->Suspended() && !thread->WaitingForFirstStart(); }

    // Hide and show the toolbar again once the thread has parked; true when that woke it.
    bool HideAndShow()
    {
        // The result tells whether the call woke the thread, which a hide must not do. A show
        // gives true only for a parked thread, so callers wait for Parked() first when they expect
        // a wake.
        EXPECT_FALSE(thread->ToolbarShownChanged(false));
        return thread->ToolbarShownChanged(true);
    }

    const TTimingsGuard timingsGuard;
    std::mutex hostMutex;
    QByteArray host = QByteArrayLiteral("gateway.example");
    QList<TPingResult> updates; // window thread
    bool onWindowThread = true; // window thread
    std::mutex failureMutex;
    QList<TPingMessage> failures;
    TScriptedEchoer* scripted = nullptr; // goes with the thread
    std::atomic<bool> cancelledInWait{false};
    // Declared last and so destroyed first: the hooks and the scripted echoer use the members
    // above from the ping thread.
    std::unique_ptr<TPingThread> thread;
};

TEST_F(PingThread, HiddenFromTheStartItNeverEchoes)
{
    TScriptedEchoer& echo = StartScripted();
    EXPECT_FALSE(thread->ToolbarShownChanged(false));
    QCoreApplication::processEvents();
    EXPECT_TRUE(thread->WaitingForFirstStart());
    EXPECT_EQ(echo.Calls(), 0);
}

TEST_F(PingThread, UpdatesArriveOnTheWindowThreadInOrderAndFollowTheHost)
{
    TScriptedEchoer& echo = StartScripted();
    EXPECT_TRUE(thread->ToolbarShownChanged(true)) << "created parked, the first show wakes it";
    echo.Push(TEchoResult::Replied(10));
    echo.Push(TEchoResult::Lost());
    // Three calls with two results pushed means that the third echo has already taken its host and
    // is waiting. Without the count, SetHost below could come before the third cycle reads the
    // host, and the list of hosts would differ.
    ASSERT_TRUE(SpinUntil([&] { return updates.size() == 2 && echo.Calls() == 3; }));
    // The third echo is under way: the next cycle pings the new host.
    SetHost("other.example");
    echo.Push(TEchoResult::Replied(12));
    echo.Push(TEchoResult::Lost(ENETUNREACH)); // a request that never left counts as lost
    echo.Push(TEchoResult::Replied(0));
    ASSERT_TRUE(SpinUntil([&] { return updates.size() == 5; }));
    // A reply in 0 ms is a value and must stay distinct from nullopt, which stands for a lost
    // echo.
    EXPECT_EQ(updates, (QList<TPingResult>{10, std::nullopt, 12, std::nullopt, 0}));
    EXPECT_TRUE(onWindowThread);
    // Three cycles with the old host, then the first with the new one. Only these four are
    // compared, as a sixth echo may have begun by now.
    EXPECT_EQ(echo.Hosts().mid(0, 4), (QList<QByteArray>{"gateway.example", "gateway.example",
                                                         "gateway.example", "other.example"}));
    EXPECT_EQ(Failures(), 0);
}

TEST_F(PingThread, HidingLetsTheCycleUnderWayEndThenParks)
{
    TScriptedEchoer& echo = StartScripted();
    thread->ToolbarShownChanged(true);
    echo.Push(TEchoResult::Replied(10));
    // The second call must have begun before the hide; a hide in the pause between cycles could
    // park the thread with no echo left to take the 11.
    ASSERT_TRUE(SpinUntil([&] { return updates.size() == 1 && echo.Calls() == 2; }));
    EXPECT_FALSE(thread->ToolbarShownChanged(false));
    echo.Push(TEchoResult::Replied(11));
    ASSERT_TRUE(SpinUntil([&] { return updates.size() == 2 && Parked(); }));
    EXPECT_EQ(updates.last(), TPingResult(11)) << "the cycle under way has its update";
    EXPECT_EQ(echo.Calls(), 2);

    EXPECT_TRUE(thread->ToolbarShownChanged(true)) << "parked: woken with fresh figures";
    echo.Push(TEchoResult::Replied(12));
    ASSERT_TRUE(SpinUntil([&] { return updates.size() == 3; }));
}

TEST_F(PingThread, ShownAgainBeforeItParksItRunsOn)
{
    TScriptedEchoer& echo = StartScripted();
    thread->ToolbarShownChanged(true);
    ASSERT_TRUE(WaitUntil([&] { return echo.Calls() == 1; }));
    EXPECT_FALSE(thread->ToolbarShownChanged(false));
    EXPECT_FALSE(thread->ToolbarShownChanged(true)) << "not parked: no fresh figures";
    echo.Push(TEchoResult::Replied(20));
    echo.Push(TEchoResult::Replied(21));
    // Two results taken and a third echo begun show that the thread went on past the hide without
    // parking.
    ASSERT_TRUE(SpinUntil([&] { return updates.size() == 2 && echo.Calls() == 3; }));
}

TEST_F(PingThread, EachFailureIsReportedOnceInItsBoxAndParksUntilShownAgain)
{
    MessageRecorder boxes;
    for (const TPingMessage message :
         {TPingMessage::LibraryNotFound, TPingMessage::HostNotFound, TPingMessage::FunctionMissing,
          TPingMessage::ServiceUnavailable, TPingMessage::BufferUnavailable}) {
        SCOPED_TRACE(int(message));
        boxes.messages.clear();
        updates.clear();
        TPingThreadHooks hooks = Hooks();
        hooks.failure = ShowPingError;
        // The new thread is built before the assignment destroys the one of the previous round,
        // which by then can only pause or wait in an echo that nothing is pushed for. scripted
        // already points at the new echoer.
        thread = std::make_unique<TPingThread>(
            [this](int fd) {
                auto echoer = std::make_unique<TScriptedEchoer>(fd);
                scripted = echoer.get();
                return echoer;
            },
            hooks);
        TScriptedEchoer& echo = *scripted;
        thread->ToolbarShownChanged(true);
        echo.Push(TEchoResult::Replied(5));
        echo.Push(TEchoResult::Failed(message, 0));
        ASSERT_TRUE(SpinUntil([&] { return boxes.messages.size() == 1 && Parked(); }));
        EXPECT_EQ(boxes.messages[0].caption, "Ping error");
        EXPECT_EQ(boxes.messages[0].text, PingMessageText(message));
        EXPECT_EQ(boxes.messages[0].icon, MsgIcon::Error);
        EXPECT_EQ(updates, QList<TPingResult>{5}) << "a failure changes no figure";
        EXPECT_EQ(echo.Calls(), 2);

        // A failure that persists is reported again at the next wake, once.
        echo.Push(TEchoResult::Failed(message, 0));
        EXPECT_TRUE(HideAndShow());
        ASSERT_TRUE(SpinUntil([&] { return boxes.messages.size() == 2 && Parked(); }));
        // Two calls before parking, the 5 and the failure, plus one for this wake; a fourth would
        // mean a retry without a show.
        EXPECT_EQ(echo.Calls(), 3);

        echo.Push(TEchoResult::Replied(7));
        EXPECT_TRUE(HideAndShow());
        ASSERT_TRUE(SpinUntil([&] { return updates.size() == 2; }));
        // The two failures between the 5 and the 7 added no entry, not even a lost one.
        EXPECT_EQ(updates, (QList<TPingResult>{5, 7}));
        EXPECT_EQ(boxes.messages.size(), 2);
    }
}

TEST_F(PingThread, AShowDuringTheCycleIsNoWakeForItsLaterFailure)
{
    TScriptedEchoer& echo = StartScripted();
    thread->ToolbarShownChanged(true);
    ASSERT_TRUE(WaitUntil([&] { return echo.Calls() == 1; }));
    // False because the first echo is still waiting: there is no parked thread to wake.
    EXPECT_FALSE(HideAndShow());
    echo.Push(TEchoResult::Failed(TPingMessage::HostNotFound, 0));
    ASSERT_TRUE(WaitUntil([&] { return Failures() == 1 && Parked(); }));
    // Had the show been remembered as a pending wake, the failure would be followed by a second
    // call.
    EXPECT_EQ(echo.Calls(), 1) << "parked, not tried again at once";
    EXPECT_EQ(Failures(), 1);
}

TEST_F(PingThread, ShutdownEndsAnEchoThatWaitsForItsReply)
{
    TScriptedEchoer& echo = StartScripted();
    thread->ToolbarShownChanged(true);
    ASSERT_TRUE(WaitUntil([&] { return echo.Calls() == 1; }));
    std::atomic<bool> ended{false};
    // The reset runs on a helper thread so that this one can time it, rather than block in it.
    std::thread ending([&] {
        thread.reset();
        ended = true;
    });
    const bool endedInTime = WaitUntil([&] { return ended.load(); });
    // Joined before the ASSERT, which returns from the test on failure: destroying a std::thread
    // that is still joinable ends the process.
    ending.join();
    ASSERT_TRUE(endedInTime);
    EXPECT_TRUE(cancelledInWait.load());
    EXPECT_TRUE(updates.isEmpty());
}

// The real echo in a network of its own whose kernel answers no echo: the request waits for a
// reply that never comes until the cancel signal ends it.
TEST_F(PingThread, ShutdownEndsARealEchoWaitingAtOnce)
{
    TRecordingEchoer::TSeen echo;
    thread = std::make_unique<TPingThread>(
        [&echo](int fd) { return std::make_unique<TRecordingEchoer>(fd, echo); }, Hooks());
    SetHost("127.0.0.1");
    TPrivateNetworkOptions network;
    network.kernelAnswersEcho = false;
    // The thread starts inside, so it lives in that network.
    const auto skipped = RunInPrivateNetwork(network, [&] { thread->ToolbarShownChanged(true); });
    if (skipped)
        GTEST_SKIP() << *skipped;
    ASSERT_TRUE(WaitUntil([&] { return echo.calls.load() == 1; }));
    thread.reset();
    // Read after the reset, when the echo has returned. The initial Lost is neither Failed nor
    // Cancelled, so an outcome that was never stored would fail the check below.
    if (echo.last.load() == TEchoOutcome::Failed)
        GTEST_SKIP() << "this system lets no ICMP socket be opened";
    EXPECT_EQ(echo.last.load(), TEchoOutcome::Cancelled);
    EXPECT_TRUE(updates.isEmpty());
}

class PingThreadOnLoopback : public PingThread
{
protected:
    // Replaces the base SetUp without calling it, so the ten-minute timeout is not set and
    // TTimings keeps its own default for real echoes.
    void SetUp() override
    {
        TTimings t;
        t.pingPauseMs = 1;
        SetTimings(t);
    }
    void StartReal(TPingThreadHooks hooks)
    {
        thread = std::make_unique<TPingThread>(
            [](int fd) {
                return std::make_unique<TIcmpEchoer>(TIcmpEchoOptions{TIcmpSocketKind::Any, fd});
            },
            std::move(hooks));
    }
};

TEST_F(PingThreadOnLoopback, RealEchoesGiveTimes)
{
    TPingThreadHooks hooks = Hooks();
    hooks.host = [] { return QByteArrayLiteral("127.0.0.1"); };
    StartReal(hooks);
    thread->ToolbarShownChanged(true);
    // A failure ends the wait as well, because the thread then parks and three updates would never
    // come.
    ASSERT_TRUE(SpinUntil([&] { return updates.size() >= 3 || Failures() > 0; }));
    if (Failures() > 0) {
        ASSERT_EQ(failures[0], TPingMessage::ServiceUnavailable);
        GTEST_SKIP() << "this system lets no ICMP socket be opened (net.ipv4.ping_group_range, "
                        "CAP_NET_RAW)";
    }
    for (const TPingResult& r : updates) {
        ASSERT_TRUE(r.has_value());
        EXPECT_GE(*r, 0);
        EXPECT_LE(*r, 5000);
    }
}

// The names under "invalid" never reach a resolver: the echo layer answers them itself.
TEST_F(PingThreadOnLoopback, HostWithoutAddressShowsHostNotFoundOnceAndLeavesTheFigures)
{
    MessageRecorder boxes;
    TPingTally tally;
    std::atomic<int> cycle{0};
    TPingThreadHooks hooks = Hooks();
    hooks.host = [&cycle] {
        // Counts cycles, as the host is asked for once in each: 1 and 2 ping loopback, 3 gets the
        // name without an address and fails, and from 4 on it is loopback again.
        const int n = ++cycle;
        return n == 3 ? QByteArrayLiteral("gateway.invalid") : QByteArrayLiteral("127.0.0.1");
    };
    hooks.update = [&](const TPingResult& result) {
        tally.Update(result);
        updates.append(result);
    };
    hooks.failure = ShowPingError;
    StartReal(hooks);
    tally.Reset(QDateTime::currentDateTime());
    thread->ToolbarShownChanged(true);
    ASSERT_TRUE(SpinUntil([&] { return !boxes.messages.isEmpty() && Parked(); }));
    if (boxes.messages[0].text == PingMessageText(TPingMessage::ServiceUnavailable))
        GTEST_SKIP() << "this system lets no ICMP socket be opened";
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0].text, PingMessageText(TPingMessage::HostNotFound));
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(tally.stats.transmitted, 2);
    // Only the sum is checked, so a loopback echo that happens to be lost does not fail the test.
    EXPECT_EQ(tally.stats.received + tally.stats.lost, 2);

    // The gateway corrected (the next cycles ping 127.0.0.1), hidden and shown: fresh figures.
    EXPECT_TRUE(HideAndShow());
    // Not too late although the thread is already awake: updates are handled on this thread, so
    // none can be counted between the wake and this reset.
    tally.Reset(QDateTime::currentDateTime());
    ASSERT_TRUE(SpinUntil([&] { return updates.size() == 3; }));
    EXPECT_EQ(tally.stats.transmitted, 1);
    EXPECT_EQ(boxes.messages.size(), 1);
}

} // namespace
