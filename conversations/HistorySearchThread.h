#pragma once

#include "conversations/HistorySearch.h"
#include "platform/WorkerThread.h"

#include <QList>
#include <QString>
#include <functional>
#include <mutex>

namespace vorn {

// A log to search, as the browser lists it.
struct THistorySearchLog
{
    QString user;     // as shown
    QString fileName; // relative to the history folder
    QString path;
};

// A match in a log, or a log that could not be read (error set, match empty).
struct THistorySearchHit
{
    int log = 0; // index into the logs searched
    THistoryMatch match;
    QString error;
};

// What the search has found since the last Take, and how far it is.
struct THistorySearchBatch
{
    QList<THistorySearchHit> hits;
    int logsDone = 0;
    qint64 matches = 0; // found so far, listed or not
    qint64 listed = 0;
    bool finished = false;
    bool stopped = false; // finished because Terminate() was called
};

// Searches the logs in their order, one after another, on a worker of its own. Started by
// Resume(), ended early by Terminate(), which it notices within a chunk of reading.
//
// Nothing found waits on the window thread: hits collect here, and ready is called (on the
// worker) when there is something to take after the last Take, so a reader that takes it all
// each time is told once per batch, however fast the hits come. The hits listed are at most
// kMaxListedPerLog of a log and kMaxListed in all, so that one long log leaves room for the
// others; later matches are only counted.
class THistorySearchThread : public TWorkerThread
{
public:
    static constexpr qint64 kMaxListed = 10000;
    static constexpr qint64 kMaxListedPerLog = 500;

    THistorySearchThread(QList<THistorySearchLog> logs, THistorySearchQuery query,
                         std::function<void()> ready);
    ~THistorySearchThread() override;

    const QList<THistorySearchLog>& Logs() const { return logs_; }
    // From any thread.
    THistorySearchBatch Take();

protected:
    void Execute() override;

private:
    void Publish(QList<THistorySearchHit>& hits, int logsDone, bool finished);

    const QList<THistorySearchLog> logs_;
    const THistorySearchQuery query_;
    const std::function<void()> ready_;

    std::mutex mutex_;
    THistorySearchBatch pending_; // under mutex_
    bool told_ = false;           // ready was called since the last Take; under mutex_
    qint64 found_ = 0;            // the worker's own
    qint64 listed_ = 0;           // the worker's own
};

} // namespace vorn
