/*
 * Sent records each line's time and cost, and WaitBefore adds up those still inside the window.
 * Both need times that never go back, since Forget drops expired lines from the front only.
 */
#include "gateway/FloodBudget.h"

#include <algorithm>

namespace vorn {

int TFloodBudget::Cost(qsizetype length)
{
    return int(std::max<qsizetype>(1, (length + kUnitLength - 1) / kUnitLength));
}

void TFloodBudget::Forget(Clock::time_point now)
{
    while (!sent_.empty() && now - sent_.front().at >= window_)
        sent_.pop_front();
}

std::chrono::milliseconds TFloodBudget::WaitBefore(qsizetype length, Clock::time_point now)
{
    using std::chrono::milliseconds;
    Forget(now);
    const int cost = std::min(Cost(length), kUnits);
    int used = 0;
    for (const TSent& s : sent_)
        used += s.cost;
    // The oldest lines leave the window first: wait for as many as must go.
    for (const TSent& s : sent_) {
        if (used + cost <= kUnits)
            break;
        used -= s.cost;
        const auto free = s.at + window_ - now;
        // With 2, 1 and 1 in the window, a cost of 2 fits once the first has gone. Rounded up, so
        // the wait does not end before that.
        if (used + cost <= kUnits)
            return std::max(milliseconds(1), std::chrono::ceil<milliseconds>(free));
    }
    return milliseconds(0);
}

void TFloodBudget::Sent(qsizetype length, Clock::time_point now)
{
    Forget(now);
    sent_.push_back(TSent{now, Cost(length)});
}

} // namespace vorn
