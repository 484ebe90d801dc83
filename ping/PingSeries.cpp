/*
 * Stores ping results in time order and sums up runs of them as columns for a graph. Append adds a
 * point and builds summary blocks over completed groups, in levels that grow by a fixed factor.
 * Decimate divides a time span into columns by binary search and has Fold sum up each one from the
 * largest blocks that fit. Columns must be joined from earlier to later, because first, last and
 * the broken marks depend on the order.
 */
#include "ping/PingSeries.h"

#include <algorithm>
#include <limits>

namespace vorn {
namespace {

TPingColumn ColumnOf(const TPingPoint& p)
{
    TPingColumn c;
    switch (p.event) {
    case TPingEvent::Reply:
        c.lowest = c.highest = c.first = c.last = p.rttMs;
        c.replied = true;
        return c;
    case TPingEvent::Lost:
        c.lost = true;
        break;
    case TPingEvent::Offline:
    case TPingEvent::SendFailed:
        c.disconnected = true;
        break;
    }
    // Without a reply there is no time to show, and the line is broken on both sides.
    c.brokenBefore = c.brokenAfter = true;
    return c;
}

} // namespace

void TPingColumn::Extend(const TPingColumn& next)
{
    if (next.replied) {
        if (!replied) {
            lowest = next.lowest;
            highest = next.highest;
            first = next.first;
        } else {
            lowest = std::min(lowest, next.lowest);
            highest = std::max(highest, next.highest);
        }
        last = next.last;
    }
    // Before the first reply of the two: this one's marks, and the next's when this has none.
    brokenBefore = replied ? brokenBefore : brokenBefore || next.brokenBefore;
    // A reply in the later part resets this mark. Reply, lost, reply ends with it false, and the
    // loss in between shows just in the lost flag.
    brokenAfter = next.replied ? next.brokenAfter : brokenAfter || next.brokenAfter;
    // This must follow the two broken marks, since brokenBefore depends on whether this column had
    // a reply before the join.
    replied = replied || next.replied;
    lost = lost || next.lost;
    disconnected = disconnected || next.disconnected;
}

void TPingSeries::Restart(qint64 startMs)
{
    startMs_ = startMs;
    started_ = true;
    points_.clear();
    points_.shrink_to_fit();
    levels_.clear();
}

void TPingSeries::Append(qint64 atMs, TPingEvent event, int rttMs)
{
    constexpr qint64 kLatest = std::numeric_limits<std::uint32_t>::max();
    if (!started_)
        Restart(atMs);
    // Offsets are 32-bit milliseconds, about 49.7 days; later times stay at that limit.
    qint64 offset = std::clamp(atMs - startMs_, qint64(0), kLatest);
    if (!points_.empty())
        offset = std::max(offset, qint64(points_.back().atMs));
    const int rtt = event == TPingEvent::Reply
                        ? std::clamp(rttMs, 0, int(std::numeric_limits<std::uint16_t>::max()))
                        : 0;
    points_.push_back(TPingPoint{std::uint32_t(offset), std::uint16_t(rtt), event});

    // Each block this point completes, from the smallest up.
    constexpr std::size_t kFan = std::size_t(1) << kFanShift;
    std::size_t done = points_.size();
    // At level k, done counts the groups completed one level below, or the points at level 0. With
    // a fan of 4, point 16 completes a block of 4 and then one of 16. The smaller must be stored
    // first because the larger is built from it.
    for (std::size_t k = 0; done % kFan == 0; ++k, done /= kFan) {
        if (levels_.size() == k)
            levels_.emplace_back();
        TPingColumn block;
        if (k == 0) {
            for (std::size_t i = points_.size() - kFan; i < points_.size(); ++i)
                block.Extend(ColumnOf(points_[i]));
        } else {
            const std::vector<TPingColumn>& below = levels_[k - 1];
            for (std::size_t b = below.size() - kFan; b < below.size(); ++b)
                block.Extend(below[b]);
        }
        levels_[k].push_back(block);
    }
}

// Counts reserved capacity, not just the elements in use; the outer vector's own storage is left
// out.
std::uint64_t TPingSeries::MemoryBytes() const
{
    std::uint64_t bytes = points_.capacity() * sizeof(TPingPoint);
    for (const std::vector<TPingColumn>& level : levels_)
        bytes += level.capacity() * sizeof(TPingColumn);
    return bytes;
}

// Sums up the points from i up to but not including j, which must not exceed the number of points.
// An empty range gives a default column.
TPingColumn TPingSeries::Fold(std::size_t i, std::size_t j) const
{
    TPingColumn column;
    while (i < j) {
        // The largest whole block that starts at i and ends by j, else the point at i.
        std::size_t k = 0;
        while (k < levels_.size()) {
            const int shift = int(k + 1) * kFanShift;
            const std::size_t size = std::size_t(1) << shift;
            // A block must be aligned, end by j and already exist. With a fan of 4, the range 3 to
            // 21 becomes point 3, the blocks at 4, 8, 12 and 16, and point 20.
            if (i % size != 0 || i + size > j || (i >> shift) >= levels_[k].size())
                break;
            ++k;
        }
        if (k == 0) {
            column.Extend(ColumnOf(points_[i]));
            ++i;
        } else {
            const int shift = int(k) * kFanShift;
            column.Extend(levels_[k - 1][i >> shift]);
            i += std::size_t(1) << shift;
        }
    }
    return column;
}

std::vector<TPingColumn> TPingSeries::Decimate(qint64 fromMs, qint64 toMs, int columns) const
{
    std::vector<TPingColumn> out(std::size_t(std::max(columns, 0)));
    if (columns <= 0 || toMs < fromMs)
        return out;
    const auto before = [](const TPingPoint& p, qint64 offset) { return qint64(p.atMs) < offset; };
    const qint64 firstOffset = fromMs - startMs_;
    auto it = std::lower_bound(points_.begin(), points_.end(), firstOffset, before);
    // Column c holds the times whose distance d from fromMs has d * columns / length == c.
    const qint64 length = toMs - fromMs + 1;
    for (int c = 0; c < columns && it != points_.end(); ++c) {
        // The first distance of column c + 1: ceil((c + 1) * length / columns).
        const qint64 edge = (qint64(c + 1) * length + columns - 1) / columns;
        const auto next = std::lower_bound(it, points_.end(), firstOffset + edge, before);
        out[std::size_t(c)] =
            Fold(std::size_t(it - points_.begin()), std::size_t(next - points_.begin()));
        // The next column starts where this one ended, so no point is counted twice or skipped. A
        // column without points stays at its default.
        it = next;
    }
    return out;
}

} // namespace vorn
