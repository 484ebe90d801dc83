/*
 * Detects a suspend by how far the boot-time clock has moved ahead of the monotonic one since the
 * previous sample.
 */
#include "platform/ClockJump.h"

#include <ctime>

namespace vorn {
namespace {

qint64 Milliseconds(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000 + qint64(t.tv_nsec) / 1000000;
}

} // namespace

TClockSample ReadClocks()
{
    return {Milliseconds(CLOCK_BOOTTIME), Milliseconds(CLOCK_MONOTONIC)};
}

bool TClockJumpDetector::Sample(const TClockSample& now)
{
    const qint64 gap = now.bootMs - now.monotonicMs;
    // With the threshold at 3000, a gap going from 200 to 5200 counts as sleep; the next sample
    // compares with 5200, so it is told once.
    const bool slept = lastGap_ && gap - *lastGap_ >= thresholdMs_;
    lastGap_ = gap;
    return slept;
}

} // namespace vorn
