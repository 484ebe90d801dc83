/*
 * Counts the allowance as time: each allowed line costs one interval, and the time that passes
 * pays it back, up to `burst` intervals; a refused line costs nothing.
 */
#include "tools/gateway-sim/FloodGuard.h"

#include <algorithm>

namespace vorn::sim {

TFloodGuard::TFloodGuard(int burst, std::chrono::milliseconds interval)
    : enabled_(burst > 0 && interval.count() > 0), interval_(interval),
      capacity_(interval * std::max(burst, 0)), credit_(capacity_)
{}

bool TFloodGuard::Allow(SimTime now)
{
    if (!enabled_)
        return true;
    if (last_ && now > *last_)
        credit_ = std::min(capacity_, credit_ + (now - *last_));
    if (!last_ || now > *last_)
        last_ = now;
    if (credit_ < interval_)
        return false;
    credit_ -= interval_;
    return true;
}

} // namespace vorn::sim
