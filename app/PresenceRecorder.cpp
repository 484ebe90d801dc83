/*
 * Turns roster changes into lines of the presence log and keeps the matching store. A changed or
 * removed name is marked, a zero-delay timer flushes the marks, Record drops what repeats
 * current_, and Write appends the line and updates store_. While a worker reads or replaces the
 * file, Write queues into pending_ instead; LoadDone, back on the window thread, takes over the
 * new store and then writes the queue.
 */
#include "app/PresenceRecorder.h"

#include "app/PresenceTimeline.h"
#include "app/Roster.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Synchronize.h"
#include "platform/ThreadCheck.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <utility>

namespace vorn {

int ReadPresenceDays(const TIniFile& ini)
{
    return std::max(1, ini.ReadInteger("Settings", "PresenceDays", kDefaultPresenceDays));
}

struct TPresenceRecorder::TLoadResult
{
    TPresenceLoad load;
    bool compacted = false;
    int error = 0;
};

TPresenceRecorder::TPresenceRecorder(TRosterModel& roster, TPresenceRecorderOptions options,
                                     QObject* parent)
    : QObject(parent), roster_(roster), options_(std::move(options)), bound_(options_.growthBound)
{
    connect(&roster_, &TRosterModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                for (int row = from.row(); row <= to.row() && row < roster_.Count(); ++row)
                    Mark(roster_.At(row).name);
            });
    connect(&roster_, &TRosterModel::nameRemoved, this, &TPresenceRecorder::Mark);
}

TPresenceRecorder::~TPresenceRecorder()
{
    // Joined here while the members still exist; a result already posted finds alive_ expired and
    // does nothing.
    StopLoader();
}

qint64 TPresenceRecorder::Now() const
{
    return options_.clock ? options_.clock() : QDateTime::currentSecsSinceEpoch();
}

void TPresenceRecorder::StopLoader()
{
    if (loader_.joinable()) {
        loader_.request_stop();
        loader_.join();
    }
}

void TPresenceRecorder::Start()
{
    VORN_ASSERT_WINDOW_THREAD();
    if (!loading_ && !loaded_ && !closed_)
        StartLoad(true);
}

void TPresenceRecorder::StartLoad(bool first)
{
    StopLoader();
    // Set before the thread starts: from here on Write queues, so no line is appended to a file
    // about to be replaced.
    loading_ = true;
    const QString path = options_.path;
    // Widened before multiplying: 25000 days are 2160000000 seconds, more than a 32-bit int holds.
    const qint64 cutoff = Now() - qint64(options_.retentionDays) * 86400;
    const std::weak_ptr<int> alive = alive_;
    loader_ = std::jthread([this, alive, path, cutoff, first](const std::stop_token& stop) {
        auto result = std::make_shared<TLoadResult>();
        if (first)
            RemoveStaleTemporaries(QFileInfo(path));
        result->load = LoadPresenceLog(path, stop);
        if (!result->load.cancelled && result->load.store.Count() > 0 &&
            result->load.store.Oldest() < cutoff) {
            const QByteArray kept = result->load.store.LinesSince(cutoff);
            // If the replacement fails, result->load stays the full log as it was read; otherwise
            // kept is parsed again, so that store and byte count match the new file.
            result->error = ReplaceFileAtomically(QFileInfo(path), kept);
            if (result->error == 0) {
                result->load = ParsePresenceLog(kept);
                result->compacted = true;
            }
        }
        if (result->load.cancelled)
            return;
        // Not a queued Qt call: the thread sanitizer cannot see how Qt passes its functor on.
        Post([this, alive, result] {
            if (alive.lock())
                LoadDone(result);
        });
    });
}

void TPresenceRecorder::LoadDone(const std::shared_ptr<TLoadResult>& result)
{
    VORN_ASSERT_WINDOW_THREAD();
    if (loader_.joinable())
        loader_.join();
    if (closed_)
        return;
    const bool first = !loaded_;
    store_ = std::move(result->load.store);
    size_ = result->load.bytes;
    // With a 64 MiB growthBound, a 40 MiB log may grow to 80 MiB and a 10 MiB one to 64 MiB.
    // Doubling keeps a log whose lines are all within the retention from being reread at each new
    // line.
    bound_ = std::max(options_.growthBound, 2 * size_);
    if (result->error)
        lastError_ = result->error;
    loading_ = false;
    loaded_ = true;
    // Later loads skip this: the users they find logged on are in sessions of this run. These
    // lines go before the queued ones, which happened after them.
    if (first) {
        // A killed program left these users in a session: it ends at the log's last moment.
        const qint64 last = store_.Newest();
        for (const QByteArray& name : store_.Names()) {
            const auto state = store_.State(name);
            if (state && state->presence != TPresence::Unknown)
                Write({last, name, TPresence::Unknown, {}});
        }
    }
    // The list is taken out first, since one of these lines may pass bound_ and start another
    // load, and Write then queues the rest into pending_ again.
    for (const TPresenceChange& c : std::exchange(pending_, {}))
        Write(c);
    emit loaded();
}

void TPresenceRecorder::Mark(const QByteArray& name)
{
    if (closed_)
        return;
    if (!dirtySet_.contains(name)) {
        dirtySet_.insert(name);
        dirty_.append(name);
    }
    if (!flushPosted_) {
        flushPosted_ = true;
        QTimer::singleShot(0, this, [this] {
            if (flushPosted_)
                Flush();
        });
    }
}

void TPresenceRecorder::Flush()
{
    VORN_ASSERT_WINDOW_THREAD();
    flushPosted_ = false;
    dirtySet_.clear();
    for (const QByteArray& name : std::exchange(dirty_, {})) {
        const int row = roster_.FindEntry(name);
        if (row < 0) {
            Record(name, TPresence::Unknown, {});
            continue;
        }
        const TRosterEntry& e = roster_.At(row);
        // The new-message mark hides the presence until the poll finds it again.
        if (e.presence != TPresence::NewMessage)
            Record(e.name, e.presence, e.place);
    }
}

void TPresenceRecorder::Record(const QByteArray& name, TPresence presence, const QByteArray& place)
{
    // The presence says all there is for these; their places are the roster's words for it.
    const QByteArray where =
        presence == TPresence::Unknown || presence == TPresence::Offline ? QByteArray() : place;
    const auto it = current_.constFind(name);
    // A name missing from current_ counts as unknown with no place, so a user first found unknown
    // gets no line.
    const TLogged was = it == current_.cend() ? TLogged{} : *it;
    if (was.presence == presence && was.place == where)
        return;
    if (presence == TPresence::Unknown)
        current_.remove(name);
    else
        current_.insert(name, {presence, where});
    Write({Now(), name, presence, where});
}

void TPresenceRecorder::Write(const TPresenceChange& change)
{
    if (loading_ || !loaded_) {
        pending_.append(change);
        return;
    }
    const QByteArray line = PresenceLine(change);
    if (const int error = AppendPresenceLine(options_.path, line)) {
        // A disk that stays full gives one warning, not one for each line.
        if (error != lastError_)
            qWarning("VORN: the presence log could not be written (%s)", strerror(error));
        lastError_ = error;
    }
    // Kept even when the append failed, so the tip still knows of the change in this run.
    store_.Add(change);
    size_ += line.size();
    emit recorded(change.name);
    if (size_ > bound_ && !closed_)
        StartLoad(false);
}

void TPresenceRecorder::Close()
{
    VORN_ASSERT_WINDOW_THREAD();
    if (closed_)
        return;
    Flush();
    closed_ = true;
    // StopLoader returns once the worker has let go of the file, and with the flags set Write
    // appends again instead of queueing.
    if (loading_ || !loaded_) {
        // The log as it stands takes the waiting lines; its compaction is for another start.
        StopLoader();
        loading_ = false;
        loaded_ = true;
        for (const TPresenceChange& c : std::exchange(pending_, {}))
            Write(c);
    }
    // Copied because Record removes each name from current_; sorted because a hash has no fixed
    // order.
    QList<QByteArray> names = current_.keys();
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names)
        Record(name, TPresence::Unknown, {});
}

QByteArray TPresenceRecorder::TipText(const QByteArray& name, const QDateTime& now) const
{
    if (!loaded_)
        return {};
    return PresenceTipText(store_.State(name), now);
}

} // namespace vorn
