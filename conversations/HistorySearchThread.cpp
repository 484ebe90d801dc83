/*
 * Searches logs in turn on a worker and collects the hits in a shared batch until a reader takes
 * them. Execute gathers hits in a local list, and Publish moves them into pending_ under the mutex
 * and calls ready_ if that was not done since the last Take.
 */
#include "conversations/HistorySearchThread.h"

#include <QFile>
#include <utility>

namespace vorn {
namespace {

// Within a long log the hits go out in batches of this many, not only at its end.
constexpr qsizetype kBatch = 256;

} // namespace

THistorySearchThread::THistorySearchThread(QList<THistorySearchLog> logs, THistorySearchQuery query,
                                           std::function<void()> ready)
    : logs_(std::move(logs)), query_(std::move(query)), ready_(std::move(ready))
{}

THistorySearchThread::~THistorySearchThread()
{
    Terminate();
    Wait();
}

THistorySearchBatch THistorySearchThread::Take()
{
    std::lock_guard lock(mutex_);
    THistorySearchBatch batch = std::move(pending_);
    // Hits are handed over once, but the counts and flags are running state and are carried over,
    // so a Take with nothing new still tells the true progress.
    pending_ = THistorySearchBatch{};
    pending_.logsDone = batch.logsDone;
    pending_.matches = batch.matches;
    pending_.listed = batch.listed;
    pending_.finished = batch.finished;
    pending_.stopped = batch.stopped;
    told_ = false;
    return batch;
}

void THistorySearchThread::Publish(QList<THistorySearchHit>& hits, int logsDone, bool finished)
{
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        pending_.hits.append(std::exchange(hits, {}));
        pending_.logsDone = logsDone;
        pending_.matches = found_;
        pending_.listed = listed_;
        pending_.finished = finished;
        pending_.stopped = finished && StopToken().stop_requested();
        tell = !std::exchange(told_, true);
    }
    // Called after the lock is released, so that ready_ may itself call Take.
    if (tell && ready_)
        ready_();
}

void THistorySearchThread::Execute()
{
    const std::stop_token stop = StopToken();
    QList<THistorySearchHit> hits;
    int done = 0;
    for (; done < logs_.size() && !stop.stop_requested(); ++done) {
        QFile file(logs_[done].path);
        if (!file.open(QIODevice::ReadOnly)) {
            hits.append({done, {}, file.errorString()});
        } else {
            qint64 inLog = 0;
            const TLogSearchEnd end = SearchLogText(file, query_, stop, [&](THistoryMatch&& match) {
                ++found_;
                // Counted in found_ before the limits apply; the 501st match of a log is no longer
                // listed.
                if (++inLog > kMaxListedPerLog || listed_ >= kMaxListed)
                    return;
                ++listed_;
                hits.append({done, std::move(match), {}});
                // Publish empties hits, so the list fills afresh: 500 hits in one log go out as
                // 256 here and 244 at its end.
                if (hits.size() >= kBatch)
                    Publish(hits, done, false);
            });
            if (end == TLogSearchEnd::ReadFailed)
                hits.append({done, {}, file.errorString()});
            // Leaves before done is raised, so a log cut short is not counted as done.
            if (end == TLogSearchEnd::Stopped)
                break;
        }
        Publish(hits, done + 1, false);
    }
    Publish(hits, done, true);
}

} // namespace vorn
