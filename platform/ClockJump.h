#pragma once

#include <QtGlobal>
#include <optional>

namespace vorn {

// The two clocks that tell a sleep: the boot-time clock goes on counting while the machine is
// suspended, the monotonic clock does not. Milliseconds.
struct TClockSample
{
    qint64 bootMs = 0;
    qint64 monotonicMs = 0;
};

TClockSample ReadClocks();

// Tells from successive samples that the machine slept between two of them: the boot-time clock
// got ahead of the monotonic one by at least the threshold. Ordinary drift between the clocks is
// far below it. Pure: the caller reads the clocks (ReadClocks, or a fake one in tests).
class TClockJumpDetector
{
public:
    explicit TClockJumpDetector(qint64 thresholdMs = 3000) : thresholdMs_(thresholdMs) {}

    // True when the machine slept since the sample before; the first sample only sets the base.
    bool Sample(const TClockSample& now);

private:
    qint64 thresholdMs_;
    std::optional<qint64> lastGap_;
};

} // namespace vorn
