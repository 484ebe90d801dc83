/*
 * Stateless arithmetic except for the caller's burst counter, which is reset but never incremented
 * here.
 */
#include "gateway/Pacing.h"

#include <algorithm>
#include <cmath>

namespace vorn {

int PauseAfterCommandMs(int& burst, int r1, int r2)
{
    const int threshold = r1 / 10922 + 2;
    if (burst <= threshold)
        return 3000 + r2 / 16;
    burst = 0;
    return 6000 + r2 / 16;
}

int RetryPauseMs(int failures, int firstMs, int maxMs, double jitter)
{
    double pause = firstMs;
    for (int i = 0; i < failures && pause < maxMs; ++i)
        pause *= 2;
    // Jitter is applied after this cap, so the result can exceed maxMs by a tenth.
    pause = std::min<double>(pause, maxMs);
    return int(std::lround(pause * (1.0 + std::clamp(jitter, -0.1, 0.1))));
}

} // namespace vorn
