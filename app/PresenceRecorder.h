#pragma once

#include "app/PresenceLog.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <thread>

namespace vorn {

class TIniFile;
class TRosterModel;

inline constexpr int kDefaultPresenceDays = 90;
// [Settings] PresenceDays: how many days the presence log keeps; at least one.
int ReadPresenceDays(const TIniFile& ini);

struct TPresenceRecorderOptions
{
    QString path;
    int retentionDays = kDefaultPresenceDays;
    std::function<qint64()> clock; // UTC seconds; the system clock when empty
    // The log is compacted again once it has grown to this size, or to twice its size at the
    // last compaction when that is more.
    qint64 growthBound = qint64(64) << 20;
};

// Writes every change of a watched user's presence to the presence log and keeps what the log
// holds for the tip and the history window. Lives on the window thread.
//
// The roster's entries change field by field (presence, then place); what changed is written
// once control returns to the event loop (or at Flush), as one line per user, and only when the
// user's presence or place differs from the last line written: a poll that finds the same state
// writes nothing. The log is read, and compacted, on a thread of its own; changes meanwhile wait
// in memory, so the file is only ever replaced while nothing else writes to it.
class TPresenceRecorder : public QObject
{
    Q_OBJECT
public:
    TPresenceRecorder(TRosterModel& roster, TPresenceRecorderOptions options,
                      QObject* parent = nullptr);
    ~TPresenceRecorder() override;

    // Reads the log on the worker: the users the log leaves logged on (a program that was
    // killed) get "unknown" at the log's last time, and lines older than the retention go.
    void Start();
    bool Loaded() const { return loaded_; }
    // Writes what changed in the roster now.
    void Flush();
    // Every user's session ends ("unknown"): at exit. Nothing is written after it.
    void Close();

    const TPresenceStore& Store() const { return store_; }
    // The tip's presence part for a roster name, empty while the log is being read.
    QByteArray TipText(const QByteArray& name, const QDateTime& now) const;
    int LastError() const { return lastError_; }

signals:
    void loaded();
    void recorded(const QByteArray& name);

private:
    struct TLoadResult;
    void Mark(const QByteArray& name);
    void Record(const QByteArray& name, TPresence presence, const QByteArray& place);
    void Write(const TPresenceChange& change);
    void StartLoad(bool first);
    void LoadDone(const std::shared_ptr<TLoadResult>& result);
    void StopLoader();
    qint64 Now() const;

    TRosterModel& roster_;
    TPresenceRecorderOptions options_;
    struct TLogged
    {
        TPresence presence = TPresence::Unknown;
        QByteArray place;
    };
    QHash<QByteArray, TLogged> current_; // users whose last line is not "unknown"
    QList<QByteArray> dirty_;            // in the order they changed
    QSet<QByteArray> dirtySet_;
    bool flushPosted_ = false;
    QList<TPresenceChange> pending_; // until the log has been read
    TPresenceStore store_;
    bool loading_ = false;
    bool loaded_ = false;
    bool closed_ = false;
    qint64 size_ = 0;
    qint64 bound_ = 0;
    int lastError_ = 0;
    // The loader's result comes back as a posted step, which may run after this has gone: it
    // looks for this token first.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::jthread loader_;
};

} // namespace vorn
