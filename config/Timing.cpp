#include "config/Timing.h"

#include <mutex>

namespace vorn {
namespace {
std::mutex g_mutex;
TTimings g_timings;
} // namespace

TTimings Timings()
{
    std::lock_guard lock(g_mutex);
    return g_timings;
}

void SetTimings(const TTimings& t)
{
    std::lock_guard lock(g_mutex);
    g_timings = t;
}

} // namespace vorn
