/*
 * Checks how waking from sleep and the return of the network are noticed. The clock detector and
 * the reachability rule are tested alone, then a TWakeWatcher is driven through its handlers with
 * a made-up clock, and signal spies count what it emits.
 */
#include "platform/ClockJump.h"
#include "platform/WakeWatcher.h"

#include <QNetworkInformation>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vorn;

TEST(ClockJumpDetector, ASleepIsTheBootClockGettingAheadOfTheMonotonicOne)
{
    struct Case
    {
        const char* what;
        TClockSample first, second;
        bool slept;
    };
    // A sample is the boot clock, then the monotonic one, and the gap is how much further the
    // first has moved. From {1000, 900} to {8000, 4901} that is 7000 - 4001 = 2999, just under
    // 3000; {9000, 5900} gives exactly 3000, which counts.
    const Case cases[] = {
        {"time passing on both clocks", {1000, 900}, {6000, 5900}, false},
        {"drift just below the threshold", {1000, 900}, {8000, 4901}, false},
        {"a suspend of exactly the threshold", {1000, 900}, {9000, 5900}, true},
        {"a suspend of an hour", {1000, 900}, {3601000 + 5000, 5900}, true},
        {"the monotonic clock ahead (never a sleep)", {1000, 900}, {6000, 9900}, false},
    };
    for (const Case& c : cases) {
        TClockJumpDetector detector(3000);
        EXPECT_FALSE(detector.Sample(c.first)) << c.what << ": the first sample is the base";
        EXPECT_EQ(detector.Sample(c.second), c.slept) << c.what;
    }
    // Each sample is the base of the next: one sleep is told once.
    TClockJumpDetector detector(3000);
    detector.Sample({0, 0});
    EXPECT_TRUE(detector.Sample({10000, 0}));
    // Both clocks moved 5000 since the last sample. Measured from {0, 0} the gap would still be
    // 10000 and the same sleep would be told again.
    EXPECT_FALSE(detector.Sample({15000, 5000}));
}

TEST(NetworkCameBack, OnlyFromNoneToSome)
{
    using R = QNetworkInformation::Reachability;
    struct Case
    {
        R before, now;
        bool back;
    };
    // Local counts as no network, on either side. Unknown gives false in both places, since it
    // doesn't show that a connection was missing or is there.
    const Case cases[] = {
        {R::Disconnected, R::Online, true},   {R::Local, R::Online, true},
        {R::Disconnected, R::Site, true},     {R::Online, R::Online, false},
        {R::Online, R::Disconnected, false},  {R::Unknown, R::Online, false},
        {R::Disconnected, R::Unknown, false}, {R::Disconnected, R::Local, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetworkCameBack(int(c.before), int(c.now)), c.back)
            << int(c.before) << " -> " << int(c.now);
}

// The seam: sources that listen to nothing real, a clock of the test's own.
TEST(WakeWatcher, WakesFromLogindsSignalTheClocksAndTheNetwork)
{
    TClockSample now{1000, 1000};
    TWakeWatcher::TSources sources;
    sources.logind = false;
    sources.network = false;
    // Captured by reference, so assigning now moves the watcher's clock; now is declared first and
    // outlives the watcher.
    sources.clock = [&now] { return now; };
    TWakeWatcher watcher(sources);
    EXPECT_TRUE(watcher.WatchingTheClocks()) << "no logind: the clocks tell";
    QSignalSpy woke(&watcher, &TWakeWatcher::woke);
    QSignalSpy back(&watcher, &TWakeWatcher::networkBack);

    watcher.PrepareForSleep(true);
    EXPECT_EQ(woke.count(), 0) << "going to sleep is not waking";
    watcher.PrepareForSleep(false);
    EXPECT_EQ(woke.count(), 1);

    now = {6000, 6000};
    watcher.CheckClocks();
    EXPECT_EQ(woke.count(), 1);
    // Since the last check the boot clock moved 64000 and the monotonic one 5000, a gap of 59000.
    now = {70000, 11000}; // a minute asleep
    watcher.CheckClocks();
    EXPECT_EQ(woke.count(), 2);

    using R = QNetworkInformation::Reachability;
    watcher.ReachabilityChanged(int(R::Online));
    watcher.ReachabilityChanged(int(R::Disconnected));
    EXPECT_EQ(back.count(), 0);
    watcher.ReachabilityChanged(int(R::Online));
    EXPECT_EQ(back.count(), 1);
}
