#pragma once

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace vorn {

enum class TPingEvent : std::uint8_t
{
    Reply,
    Lost,       // no reply came in time
    Offline,    // the gateway connection went offline
    SendFailed, // the echo could not be sent at all
};

// One moment of the pinging, eight bytes: a day at a ping a second is 86,400 of them.
struct TPingPoint
{
    std::uint32_t atMs;  // since the series' start: 49 days
    std::uint16_t rttMs; // replies only; a longer round trip is kept as the largest
    TPingEvent event;
};
static_assert(sizeof(TPingPoint) == 8);

// One pixel column of the graph: the range of its replies, the first and the last of them (to
// join the line to its neighbours), whether a lost echo or a disconnection falls in it, and
// whether one comes before its first reply or after its last (the line breaks there).
struct TPingColumn
{
    std::uint16_t lowest = 0;
    std::uint16_t highest = 0;
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    bool replied = false;
    bool lost = false;
    bool disconnected = false; // offline or a failed send
    bool brokenBefore = false;
    bool brokenAfter = false;

    bool operator==(const TPingColumn&) const = default;

    // This column followed by next, as one.
    void Extend(const TPingColumn& next);
};

// Every round trip and mark of a run, in the order they came. Times are ms since the epoch;
// a point never goes before the one ahead of it, so a clock set back cannot unsort the series.
// The run starts at its Restart, or at its first point when it has had none.
// Besides the points it keeps each whole block of 16 points summed up as a column, each 16 of
// those again, and so on (under a byte a point), so that a column of the graph is summed from
// a few dozen blocks and points however many it spans.
class TPingSeries
{
public:
    void Restart(qint64 startMs);
    void Append(qint64 atMs, TPingEvent event, int rttMs = 0);

    qint64 StartMs() const { return startMs_; }
    std::size_t Count() const { return points_.size(); }
    const TPingPoint& At(std::size_t i) const { return points_[i]; }
    qint64 TimeOf(std::size_t i) const { return startMs_ + points_[i].atMs; }
    std::uint64_t MemoryBytes() const;

    // The points from fromMs to toMs, both included, in `columns` columns of equal span.
    std::vector<TPingColumn> Decimate(qint64 fromMs, qint64 toMs, int columns) const;

private:
    static constexpr int kFanShift = 4; // 16 blocks of a level make one of the next

    // The points [i, j) as one column.
    TPingColumn Fold(std::size_t i, std::size_t j) const;

    qint64 startMs_ = 0;
    bool started_ = false;
    std::vector<TPingPoint> points_;
    // levels_[k][b] sums up the points [b << s, (b + 1) << s), s = (k + 1) * kFanShift.
    std::vector<std::vector<TPingColumn>> levels_;
};

} // namespace vorn
