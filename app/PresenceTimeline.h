#pragma once

#include "app/PresenceLog.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <optional>

namespace vorn {

// What the history's chart colours: a user not logged on and one we know nothing of look alike.
enum class TChartState
{
    Online,
    Away,
    Dnd,
    InGame,
    Offline
};
inline constexpr int kChartStates = 5;

// Online in a game (any of the places the whois reader gives for one) is in a game.
TChartState ChartStateOf(TPresence presence, const QByteArray& place);

// A stretch of one presence and place between two changes.
struct TPresenceSpan
{
    qint64 from = 0;
    qint64 to = 0;
    TPresence presence = TPresence::Unknown;
    QByteArray place;
    bool open = false; // the last: it lasts until now
    bool operator==(const TPresenceSpan&) const = default;
};

// The stretches of one user's changes (in time order), the last up to now. A change that
// repeats the one before does not cut a stretch.
QList<TPresenceSpan> PresenceSpans(const QList<TPresenceChange>& changes, qint64 now);
// The stretches in which the user was logged on, newest first: the session table's rows.
QList<TPresenceSpan> PresenceSessions(const QList<TPresenceSpan>& spans);

// One piece of a day's strip: from and to are seconds since that day's midnight.
struct TStripPiece
{
    int from = 0;
    int to = 0;
    TChartState state = TChartState::Offline;
    bool operator==(const TStripPiece&) const = default;
};
struct TDayStrip
{
    QDate day;
    int length = 86400; // seconds from midnight to midnight (a clock change makes it another)
    QList<TStripPiece> pieces; // in order; what no span covers is left out
};
// The days from first to last inclusive, each cut from the spans in the zone's local time.
QList<TDayStrip> DayStrips(const QList<TPresenceSpan>& spans, QDate first, QDate last,
                           const QTimeZone& zone);

// "14:02" on now's day, "yesterday 14:02", "Sun 14:02" within the week, "21 Dec 14:02" within
// the year, "21 Dec 2025 14:02" before it; at and now in the same zone.
QByteArray MomentText(const QDateTime& at, const QDateTime& now);
// "online since 14:02" for a user logged on now (since the stretch began), or "last seen today
// 18:40" / "last seen yesterday 18:40" / "last seen 2 days ago (Sun 18:40)" for one who is not;
// empty when the log knows nothing of the user being logged on.
QByteArray PresenceTipText(const std::optional<TPresenceStore::TState>& state,
                           const QDateTime& now);
// "45 s", "12 min", "3 h 05 min", "2 d 04 h".
QByteArray DurationText(qint64 seconds);
// The presence's word in the history window and its legend.
QByteArray ChartStateName(TChartState state);

} // namespace vorn
