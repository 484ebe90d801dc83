#pragma once

#include "replies/Presence.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorn {

// One change of a watched user's presence, as the presence log keeps it. Times are UTC seconds.
struct TPresenceChange
{
    qint64 time = 0;
    QByteArray name;
    TPresence presence = TPresence::Unknown;
    QByteArray place;
    bool operator==(const TPresenceChange&) const = default;
};

// The presence log's line, "<time> <presence> <name> <place>\n": the time in decimal UTC seconds,
// the presence one of on, away, dnd, off, unk, then the name and the place with every byte below
// 0x21, 0x7F and '%' written as '%' and two upper-case hex digits, so that neither holds a blank
// or a line end; other bytes (code-page letters too) stand as they are. An empty field is
// empty: the blanks still separate four fields. NewMessage is not a presence and has no line.
QByteArray PresenceLine(const TPresenceChange& change);
// One line without its line end; none for anything not of that form, whatever it holds.
std::optional<TPresenceChange> ParsePresenceLine(QByteArrayView line);

// Logged on: online, away or do-not-disturb.
bool IsLoggedOn(TPresence p);

// A few multiplications for a short text: the load looks up two texts a line.
struct TTransparentHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept;
};

// Every change of every user, compactly: names and places are held once, and each user's
// changes are a byte stream of (time since the change before, place and presence) in
// variable-length integers, a few bytes a change. Changes of one user are kept in time order:
// one that comes earlier than the last is taken as happening at the last one's time.
class TPresenceStore
{
public:
    // The state a user is in since the last change, with the times the tip tells of.
    struct TState
    {
        TPresence presence = TPresence::Unknown;
        QByteArray place;
        qint64 changed = 0;  // the last change
        qint64 loggedOn = 0; // when the present logged-on stretch began; 0 when not logged on
        qint64 lastSeen = 0; // when the last logged-on stretch ended; 0 when never or not ended
    };

    void Add(qint64 time, QByteArrayView name, TPresence presence, QByteArrayView place);
    void Add(const TPresenceChange& c) { Add(c.time, c.name, c.presence, c.place); }

    std::optional<TState> State(QByteArrayView name) const;
    // The user's changes from `from` on, with the last one before it (it tells the state at
    // `from`), in time order.
    QList<TPresenceChange> ChangesOf(QByteArrayView name, qint64 from = 0) const;
    // Every change since cutoff as log lines, in time order across users: a compacted log.
    QByteArray LinesSince(qint64 cutoff) const;

    qint64 Count() const { return count_; }
    qint64 Oldest() const { return oldest_; } // 0 when empty
    qint64 Newest() const { return newest_; }
    QList<QByteArray> Names() const;
    // Lets go of the room kept for growth, once a load is done.
    void Shrink();

private:
    struct TTrack
    {
        std::vector<std::uint8_t> bytes;
        std::uint32_t name = 0;
        std::int64_t lastTime = 0;
        std::uint32_t lastCode = 0;
        std::int64_t loggedOn = 0;
        std::int64_t lastSeen = 0;
        bool any = false;
    };
    struct TCursor;

    static std::uint32_t
    Intern(std::vector<std::string>& texts,
           std::unordered_map<std::string, std::uint32_t, TTransparentHash, std::equal_to<>>& index,
           QByteArrayView text);
    const TTrack* Find(QByteArrayView name) const;
    TPresenceChange Decoded(const TTrack& t, std::int64_t time, std::uint32_t code) const;

    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint32_t, TTransparentHash, std::equal_to<>> nameIndex_;
    std::vector<std::string> places_;
    std::unordered_map<std::string, std::uint32_t, TTransparentHash, std::equal_to<>> placeIndex_;
    std::vector<TTrack> tracks_; // by name id
    qint64 count_ = 0;
    qint64 oldest_ = 0;
    qint64 newest_ = 0;
};

struct TPresenceLoad
{
    TPresenceStore store;
    qint64 lines = 0;      // whole lines read, good or not
    qint64 skipped = 0;    // lines that were not presence lines
    bool tornTail = false; // the file ended inside a line, which was dropped
    qint64 bytes = 0;
    bool cancelled = false;
};

// Reads a presence log; a missing file is an empty one. Cancelling ends it early (cancelled set).
TPresenceLoad LoadPresenceLog(const QString& path, const std::stop_token& stop = {});
// The same for a log's text in memory.
TPresenceLoad ParsePresenceLog(QByteArrayView text);

// Appends one line to the log with a single write of a file opened for appending, so a kill
// leaves it whole or absent. A file that does not end with a line end (a torn line) gets one
// first, within the same write. Returns 0 or the errno.
int AppendPresenceLine(const QString& path, const QByteArray& line);

// Replaces the log with the changes since cutoff, atomically. Returns 0 or the errno.
int CompactPresenceLog(const QString& path, const TPresenceStore& store, qint64 cutoff);

} // namespace vorn
