#include "ping/PingSeries.h"

#include <algorithm>
#include <limits>

namespace vorn {

void TPingSeries::Restart(qint64 startMs)
{
    startMs_ = startMs;
    started_ = true;
    points_.clear();
    points_.shrink_to_fit();
}

void TPingSeries::Append(qint64 atMs, TPingEvent event, int rttMs)
{
    constexpr qint64 kLatest = std::numeric_limits<std::uint32_t>::max();
    if (!started_)
        Restart(atMs);
    qint64 offset = std::clamp(atMs - startMs_, qint64(0), kLatest);
    if (!points_.empty())
        offset = std::max(offset, qint64(points_.back().atMs));
    const int rtt = event == TPingEvent::Reply
                        ? std::clamp(rttMs, 0, int(std::numeric_limits<std::uint16_t>::max()))
                        : 0;
    points_.push_back(TPingPoint{std::uint32_t(offset), std::uint16_t(rtt), event});
}

std::vector<TPingColumn> TPingSeries::Decimate(qint64 fromMs, qint64 toMs, int columns) const
{
    std::vector<TPingColumn> out(std::size_t(std::max(columns, 0)));
    if (columns <= 0 || toMs < fromMs)
        return out;
    const qint64 firstOffset = fromMs - startMs_;
    const auto begin = firstOffset <= 0
                           ? points_.begin()
                           : std::lower_bound(points_.begin(), points_.end(), firstOffset,
                                              [](const TPingPoint& p, qint64 offset) {
                                                  return qint64(p.atMs) < offset;
                                              });
    // Column c holds the times whose distance d from fromMs has d * columns / length == c;
    // walking the columns' edges spares a division per point.
    const qint64 length = toMs - fromMs + 1;
    auto it = begin;
    for (int c = 0; c < columns && it != points_.end(); ++c) {
        // The first distance of column c + 1: ceil((c + 1) * length / columns).
        const qint64 edge = (qint64(c + 1) * length + columns - 1) / columns;
        const qint64 edgeOffset = firstOffset + edge;
        TPingColumn& col = out[std::size_t(c)];
        for (; it != points_.end() && qint64(it->atMs) < edgeOffset; ++it) {
            switch (it->event) {
            case TPingEvent::Reply:
                if (!col.replied) {
                    col.lowest = col.highest = col.first = it->rttMs;
                    col.replied = true;
                } else {
                    col.lowest = std::min(col.lowest, it->rttMs);
                    col.highest = std::max(col.highest, it->rttMs);
                }
                col.last = it->rttMs;
                col.brokenAfter = false;
                continue;
            case TPingEvent::Lost:
                col.lost = true;
                break;
            case TPingEvent::Offline:
            case TPingEvent::SendFailed:
                col.disconnected = true;
                break;
            }
            col.brokenBefore = col.brokenBefore || !col.replied;
            col.brokenAfter = true;
        }
    }
    return out;
}

} // namespace vorn
