#pragma once

#include <QtGlobal>
#include <chrono>
#include <deque>

namespace vorn {

// PvPGN's flood quota, kept on this side so that no line is dropped by it: each line costs
// ceil(length / 40) units (at least one), and the lines of the last window may cost at most
// 4 units together, as the server counts 5 as over quota. A line too long to fit at all waits
// for an empty window and goes alone.
class TFloodBudget
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kUnitLength = 40;
    static constexpr int kUnits = 4;

    explicit TFloodBudget(std::chrono::milliseconds window) : window_(window) {}

    static int Cost(qsizetype length);
    // How long a line of this length must wait from now; zero when it may go.
    std::chrono::milliseconds WaitBefore(qsizetype length, Clock::time_point now);
    void Sent(qsizetype length, Clock::time_point now);

private:
    struct TSent
    {
        Clock::time_point at;
        int cost;
    };
    void Forget(Clock::time_point now);

    std::chrono::milliseconds window_;
    std::deque<TSent> sent_;
};

} // namespace vorn
