/*
 * Checks how presence changes become what a user reads and sees: tip texts, spans, sessions, day
 * strips and durations. Changes are first cut into spans, from which the sessions and the strips
 * are made. Moments go in as seconds since the epoch, and the zone handed in decides which day and
 * hour they fall on. Since the present is also an argument, the results do not depend on the
 * machine's clock or zone.
 */
#include "app/PresenceTimeline.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

const QTimeZone kUtc = QTimeZone::utc();

// Turns a wall clock time in the given zone into epoch seconds; the strip tests pass their own
// zone so that their spans can be written in local time.
qint64 At(int y, int m, int d, int h, int min, const QTimeZone& zone = kUtc)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), zone).toSecsSinceEpoch();
}

QDateTime Local(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), kUtc);
}

} // namespace

TEST(PresenceTip, SaysSinceWhenOrWhenLastSeenInLocalWords)
{
    // Now: Tuesday 2027-01-05 15:30.
    const QDateTime now = Local(2027, 1, 5, 15, 30);
    using TState = TPresenceStore::TState;
    struct Case
    {
        const char* what;
        // The fourth field is the logon time, used while the user is logged on, and the fifth the
        // time last seen, used otherwise. Zero there means none is known and gives an empty tip.
        std::optional<TState> state;
        QByteArray tip;
    };
    // Days are counted by date: 3 January 18:40 is under 45 hours back and still "2 days ago". The
    // weekday serves up to six days; at seven it would be the same as today's, so the date takes
    // over.
    const Case cases[] = {
        {"online today", TState{TPresence::Online, "c", 0, At(2027, 1, 5, 14, 2), 0},
         "online since 14:02"},
        {"away counts as logged on", TState{TPresence::Away, "c", 0, At(2027, 1, 5, 0, 0), 0},
         "online since 00:00"},
        {"online since yesterday", TState{TPresence::Dnd, "", 0, At(2027, 1, 4, 23, 50), 0},
         "online since yesterday 23:50"},
        {"offline, seen today", TState{TPresence::Offline, "", 0, 0, At(2027, 1, 5, 9, 15)},
         "last seen today 09:15"},
        {"seen yesterday", TState{TPresence::Unknown, "", 0, 0, At(2027, 1, 4, 18, 40)},
         "last seen yesterday 18:40"},
        {"two days: the weekday", TState{TPresence::Unknown, "", 0, 0, At(2027, 1, 3, 18, 40)},
         "last seen 2 days ago (Sun 18:40)"},
        {"six days", TState{TPresence::Offline, "", 0, 0, At(2026, 12, 30, 8, 5)},
         "last seen 6 days ago (Wed 08:05)"},
        {"a week: the date", TState{TPresence::Offline, "", 0, 0, At(2026, 12, 29, 8, 5)},
         "last seen 7 days ago (29 Dec 2026 08:05)"},
        {"a day is a calendar day, not 24 hours",
         TState{TPresence::Offline, "", 0, 0, At(2027, 1, 4, 23, 59)}, "last seen yesterday 23:59"},
        {"never seen logged on", TState{TPresence::Offline, "", 0, 0, 0}, ""},
        {"nothing logged", std::nullopt, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresenceTipText(c.state, now), c.tip) << c.what;

    // The zone of now is the local time the words are in.
    const QDateTime berlin = QDateTime(QDate(2027, 1, 5), QTime(0, 30), QTimeZone(3600));
    // 23:10 UTC on the 4th is 00:10 on the 5th an hour further east, so it is today and gets no
    // "yesterday".
    EXPECT_EQ(PresenceTipText(TState{TPresence::Online, "", 0, At(2027, 1, 4, 23, 10), 0}, berlin),
              "online since 00:10");
    // The year is left out when it is the same as that of the present.
    EXPECT_EQ(MomentText(Local(2027, 3, 1, 12, 0), Local(2027, 3, 20, 9, 0)), "1 Mar 12:00");
}

TEST(PresenceTimeline, SessionsFromASeriesOfChanges)
{
    const QList<TPresenceChange> changes = {
        {100, "a", TPresence::Online, "channel: x"},
        {160, "a", TPresence::Online, "channel: x"}, // the same again: no cut
        {200, "a", TPresence::Away, "channel: x"},
        {260, "a", TPresence::Offline, ""},
        {400, "a", TPresence::Unknown, ""},
        {500, "a", TPresence::Online, "game: dota"},
    };
    // Six changes make five spans, as the repeated one at 160 adds none. The last span has no
    // change to end it, so it ends at the given present, 900, and is marked open.
    const QList<TPresenceSpan> spans = PresenceSpans(changes, 900);
    const QList<TPresenceSpan> expected = {
        {100, 200, TPresence::Online, "channel: x", false},
        {200, 260, TPresence::Away, "channel: x", false},
        {260, 400, TPresence::Offline, "", false},
        {400, 500, TPresence::Unknown, "", false},
        {500, 900, TPresence::Online, "game: dota", true},
    };
    EXPECT_EQ(spans, expected);
    const QList<TPresenceSpan> sessions = PresenceSessions(spans);
    // The offline and unknown spans are left out, which leaves three of five.
    ASSERT_EQ(sessions.size(), 3);
    EXPECT_EQ(sessions[0], expected[4]) << "newest first, the open one ending now";
    EXPECT_EQ(sessions[2], expected[0]);
    EXPECT_TRUE(PresenceSpans({}, 900).isEmpty());

    // The place decides only while the user is online, and only by how it starts: a channel whose
    // name contains "game:" is not a game, and away stays away inside one.
    EXPECT_EQ(ChartStateOf(TPresence::Online, "game: dota"), TChartState::InGame);
    EXPECT_EQ(ChartStateOf(TPresence::Online, "private game"), TChartState::InGame);
    EXPECT_EQ(ChartStateOf(TPresence::Online, "password game: x"), TChartState::InGame);
    EXPECT_EQ(ChartStateOf(TPresence::Online, "channel: game: x"), TChartState::Online);
    EXPECT_EQ(ChartStateOf(TPresence::Away, "game: dota"), TChartState::Away);
    EXPECT_EQ(ChartStateOf(TPresence::Unknown, ""), TChartState::Offline);
}

TEST(PresenceTimeline, DayStripsCutAtLocalMidnight)
{
    const QTimeZone plusTwo(7200);
    const QList<TPresenceSpan> spans = {
        {At(2027, 1, 1, 22, 0, plusTwo), At(2027, 1, 2, 1, 30, plusTwo), TPresence::Online, "c",
         false},
        {At(2027, 1, 2, 1, 30, plusTwo), At(2027, 1, 2, 2, 0, plusTwo), TPresence::Online,
         "channel: other", false}, // another place, the same colour: one piece
        {At(2027, 1, 2, 2, 0, plusTwo), At(2027, 1, 2, 3, 0, plusTwo), TPresence::Online, "game: g",
         false},
        {At(2027, 1, 3, 12, 0, plusTwo), At(2027, 1, 3, 12, 0, plusTwo), TPresence::Dnd, "",
         false}, // empty
    };
    // The first span runs past midnight and is split at 86400 and 0. Its rest up to 01:30 joins
    // the next span up to 02:00, giving one piece of 2 * 3600. The third day gets a strip although
    // it has nothing to show.
    const QList<TDayStrip> days = DayStrips(spans, QDate(2027, 1, 1), QDate(2027, 1, 3), plusTwo);
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].day, QDate(2027, 1, 1));
    EXPECT_EQ(days[0].pieces, (QList<TStripPiece>{{22 * 3600, 86400, TChartState::Online}}));
    EXPECT_EQ(days[1].pieces, (QList<TStripPiece>{{0, 2 * 3600, TChartState::Online},
                                                  {2 * 3600, 3 * 3600, TChartState::InGame}}));
    EXPECT_TRUE(days[2].pieces.isEmpty());

    // A day with a clock change is as long as it is.
    const QTimeZone berlin("Europe/Berlin");
    // The zone's data may be missing on a system, in which case this check is left out.
    if (berlin.isValid()) {
        const QList<TDayStrip> spring =
            DayStrips({}, QDate(2027, 3, 28), QDate(2027, 3, 28), berlin);
        // Clocks go forward an hour on this day, so a fixed 86400 would be an hour too long.
        EXPECT_EQ(spring.front().length, 23 * 3600);
    }
}

TEST(PresenceTimeline, DurationWords)
{
    // At most two units are shown and the rest is cut off, not rounded: 3599 seconds are 59
    // minutes. The second unit has two digits, and a negative length shows as zero.
    const std::pair<qint64, QByteArray> cases[] = {
        {-5, "0 s"},
        {0, "0 s"},
        {59, "59 s"},
        {60, "1 min"},
        {3599, "59 min"},
        {3600, "1 h 00 min"},
        {3 * 3600 + 5 * 60, "3 h 05 min"},
        {86400, "1 d 00 h"},
        {2 * 86400 + 4 * 3600 + 59, "2 d 04 h"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(DurationText(seconds), text) << seconds;
}
