/*
 * Turns one user's presence changes into what the history window draws and lists, and words times
 * and durations. PresenceSpans has to run first, on changes in time order; PresenceSessions and
 * DayStrips both take its spans, and DayStrips asks ChartStateOf for the state of each piece. The
 * text functions work on their arguments alone, and nothing here keeps state between calls.
 */
#include "app/PresenceTimeline.h"

#include <QLocale>
#include <algorithm>

namespace vorn {

TChartState ChartStateOf(TPresence presence, const QByteArray& place)
{
    switch (presence) {
    case TPresence::Online:
        // The place counts only for an online user: an away one with the same place stays away.
        if (place.startsWith("game: ") || place == "private game" ||
            place.startsWith("password game: "))
            return TChartState::InGame;
        return TChartState::Online;
    case TPresence::Away:
        return TChartState::Away;
    case TPresence::Dnd:
        return TChartState::Dnd;
    case TPresence::Offline:
    case TPresence::Unknown:
    case TPresence::NewMessage:
        break;
    }
    return TChartState::Offline;
}

QList<TPresenceSpan> PresenceSpans(const QList<TPresenceChange>& changes, qint64 now)
{
    QList<TPresenceSpan> spans;
    for (const TPresenceChange& c : changes) {
        if (c.presence == TPresence::NewMessage)
            continue;
        if (!spans.isEmpty()) {
            TPresenceSpan& last = spans.last();
            if (last.presence == c.presence && last.place == c.place)
                continue;
            // Changes at 100 (online), 150 (the same) and 200 (away) with now at 300 give 100 to
            // 200 closed and 200 to 300 open. The max keeps the length at zero when a change is
            // dated before the stretch began.
            last.to = std::max(last.from, c.time);
            last.open = false;
        }
        spans.append({c.time, std::max(c.time, now), c.presence, c.place, true});
    }
    return spans;
}

QList<TPresenceSpan> PresenceSessions(const QList<TPresenceSpan>& spans)
{
    QList<TPresenceSpan> sessions;
    // Stretches are not joined: online and then away gives two rows.
    for (qsizetype i = spans.size(); i-- > 0;) {
        if (IsLoggedOn(spans[i].presence))
            sessions.append(spans[i]);
    }
    return sessions;
}

QList<TDayStrip> DayStrips(const QList<TPresenceSpan>& spans, QDate first, QDate last,
                           const QTimeZone& zone)
{
    QList<TDayStrip> days;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        // Both midnights come from the zone, since a day is not always 86400 seconds: one that
        // loses an hour to a clock change has length 82800.
        const qint64 start = QDateTime(d, QTime(0, 0), zone).toSecsSinceEpoch();
        const qint64 end = QDateTime(d.addDays(1), QTime(0, 0), zone).toSecsSinceEpoch();
        TDayStrip strip;
        strip.day = d;
        strip.length = int(end - start);
        for (const TPresenceSpan& s : spans) {
            // A span from 22:00 to 01:00 becomes 79200 to 86400 on one day and 0 to 3600 on the
            // next.
            const qint64 from = std::max(s.from, start);
            const qint64 to = std::min(s.to, end);
            if (from >= to)
                continue;
            const TChartState state = ChartStateOf(s.presence, s.place);
            const int a = int(from - start);
            const int b = int(to - start);
            // Neighbouring spans that differ only in a place the chart does not tell apart become
            // one piece; a gap starts a new one.
            if (!strip.pieces.isEmpty() && strip.pieces.last().state == state &&
                strip.pieces.last().to == a)
                strip.pieces.last().to = b;
            else
                strip.pieces.append({a, b, state});
        }
        days.append(strip);
    }
    return days;
}

QByteArray MomentText(const QDateTime& at, const QDateTime& now)
{
    const QLocale c = QLocale::c();
    QByteArray time = at.time().toString(QStringLiteral("HH:mm")).toLatin1();
    // Counted in dates, not in stretches of 24 hours: 23:50 seen from 00:10 is yesterday.
    const qint64 days = at.date().daysTo(now.date());
    if (days == 0)
        return time;
    if (days == 1)
        return "yesterday " + time;
    // Stops at six days, as the seventh has today's weekday again; a date after now's falls
    // through to the dated form.
    if (days > 1 && days < 7)
        return c.toString(at.date(), QStringLiteral("ddd")).toLatin1() + ' ' + time;
    const QString format = at.date().year() == now.date().year() ? QStringLiteral("d MMM")
                                                                 : QStringLiteral("d MMM yyyy");
    return c.toString(at.date(), format).toLatin1() + ' ' + time;
}

QByteArray PresenceTipText(const std::optional<TPresenceStore::TState>& state, const QDateTime& now)
{
    if (!state)
        return {};
    const QTimeZone zone = now.timeZone();
    if (IsLoggedOn(state->presence) && state->loggedOn > 0)
        return "online since " +
               MomentText(QDateTime::fromSecsSinceEpoch(state->loggedOn, zone), now);
    if (state->lastSeen <= 0)
        return {};
    const QDateTime seen = QDateTime::fromSecsSinceEpoch(state->lastSeen, zone);
    const qint64 days = seen.date().daysTo(now.date());
    if (days <= 0)
        return "last seen today " + MomentText(seen, now);
    // MomentText supplies the word "yesterday" itself.
    if (days == 1)
        return "last seen " + MomentText(seen, now);
    return "last seen " + QByteArray::number(days) + " days ago (" + MomentText(seen, now) + ')';
}

QByteArray DurationText(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    const auto two = [](qint64 n) { return QByteArray::number(n).rightJustified(2, '0'); };
    if (seconds < 60)
        return QByteArray::number(seconds) + " s";
    // Units are cut, not rounded: 3599 gives "59 min", 11100 gives "3 h 05 min" and 187200 gives
    // "2 d 04 h".
    if (seconds < 3600)
        return QByteArray::number(seconds / 60) + " min";
    if (seconds < 86400)
        return QByteArray::number(seconds / 3600) + " h " + two(seconds % 3600 / 60) + " min";
    return QByteArray::number(seconds / 86400) + " d " + two(seconds % 86400 / 3600) + " h";
}

QByteArray ChartStateName(TChartState state)
{
    switch (state) {
    case TChartState::Online:
        return "online";
    case TChartState::Away:
        return "away";
    case TChartState::Dnd:
        return "do not disturb";
    case TChartState::InGame:
        return "in a game";
    case TChartState::Offline:
        break;
    }
    return "offline or unknown";
}

} // namespace vorn
