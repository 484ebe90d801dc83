#pragma once

#include "tools/gateway-sim/SimWorld.h"

#include <optional>

namespace vorn::sim {

// The gateway's flood rule, a token bucket: a client may send `burst` lines at once and after
// that one line per `interval` on average. A client that keeps to one line every interval (as
// Vorn's paced queue does, at three seconds or more) is never stopped.
class TFloodGuard
{
public:
    // A burst of 0 or less lets every line through.
    TFloodGuard(int burst, std::chrono::milliseconds interval);

    // Takes one line at now; false when the client has sent too fast.
    bool Allow(SimTime now);

private:
    bool enabled_;
    SimClock::duration interval_;
    SimClock::duration capacity_;
    SimClock::duration credit_;
    std::optional<SimTime> last_;
};

} // namespace vorn::sim
