#include "ping/PingSeries.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace vorn;

namespace {

constexpr qint64 kStart = 1'700'000'000'000;

// Each point on its own, put in column floor(d * columns / length): what the column walk must
// agree with.
std::vector<TPingColumn> PerPoint(const TPingSeries& s, qint64 from, qint64 to, int columns)
{
    std::vector<TPingColumn> out(static_cast<std::size_t>(columns));
    for (std::size_t i = 0; i < s.Count(); ++i) {
        const qint64 t = s.TimeOf(i);
        if (t < from || t > to)
            continue;
        TPingColumn& c = out[std::size_t((t - from) * columns / (to - from + 1))];
        const TPingPoint& p = s.At(i);
        if (p.event != TPingEvent::Reply) {
            (p.event == TPingEvent::Lost ? c.lost : c.disconnected) = true;
            c.brokenBefore = c.brokenBefore || !c.replied;
            c.brokenAfter = true;
        } else {
            c.brokenAfter = false;
            if (!c.replied)
                c.lowest = c.highest = c.first = p.rttMs;
            c.lowest = std::min(c.lowest, p.rttMs);
            c.highest = std::max(c.highest, p.rttMs);
            c.last = p.rttMs;
            c.replied = true;
        }
    }
    return out;
}

TEST(PingSeries, AColumnHoldsTheRangeAndEndsOfItsReplies)
{
    TPingSeries s;
    s.Restart(kStart);
    for (const auto& [at, ms] : {std::pair{0, 10}, {1, 30}, {4, 20}, {5, 7}, {9, 8}})
        s.Append(kStart + at, TPingEvent::Reply, ms);
    // Ten ms in two columns: 0..4 and 5..9.
    const std::vector<TPingColumn> columns = s.Decimate(kStart, kStart + 9, 2);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0], (TPingColumn{10, 30, 10, 20, true}));
    EXPECT_EQ(columns[1], (TPingColumn{7, 8, 7, 8, true}));
}

TEST(PingSeries, AColumnSaysWhereItsMarksBreakTheLine)
{
    const struct
    {
        const char* events; // in one column: a digit a reply of that many ms, "*" lost, "x" offline
        TPingColumn column;
    } cases[] = {
        {"3*4", {3, 4, 3, 4, true, true, false, false, false}},
        {"*34", {3, 4, 3, 4, true, true, false, true, false}},
        {"34x", {3, 4, 3, 4, true, false, true, false, true}},
        {"x3*", {3, 3, 3, 3, true, true, true, true, true}},
        {"*", {0, 0, 0, 0, false, true, false, true, true}},
        {"x*", {0, 0, 0, 0, false, true, true, true, true}},
        {"", {}},
    };
    for (const auto& c : cases) {
        TPingSeries s;
        s.Restart(kStart);
        for (const char* e = c.events; *e; ++e) {
            if (*e == '*')
                s.Append(kStart, TPingEvent::Lost);
            else if (*e == 'x')
                s.Append(kStart, TPingEvent::Offline);
            else
                s.Append(kStart, TPingEvent::Reply, *e - '0');
        }
        EXPECT_EQ(s.Decimate(kStart, kStart, 1), std::vector<TPingColumn>{c.column}) << c.events;
    }
}

TEST(PingSeries, TheColumnWalkPutsEveryPointWhereItsTimeSays)
{
    // A reply a second with a lost echo every 7th and a disconnection every 97th: the cases
    // cross the columns' edges at every ratio of points to columns, and the summed-up blocks'
    // edges at each of their sizes (16, 256 and 4,096 points).
    TPingSeries s;
    s.Restart(kStart);
    for (int i = 0; i < 10'000; ++i) {
        const qint64 at = kStart + qint64(i) * 1000 + (i % 3) * 333;
        if (i % 97 == 5)
            s.Append(at, TPingEvent::SendFailed);
        else if (i % 7 == 3)
            s.Append(at, TPingEvent::Lost);
        else
            s.Append(at, TPingEvent::Reply, (i * 37) % 400);
    }
    const struct
    {
        qint64 from, to;
        int columns;
    } cases[] = {
        {kStart, kStart + 10'000'000, 345},          // the whole run, many points a column
        {kStart, kStart + 10'000'000, 2},            // blocks of every size in a column
        {kStart, kStart + 2'000'000, 4000},          // more columns than points
        {kStart + 4'095'000, kStart + 8'200'000, 1}, // just outside two blocks of 4,096
        {kStart - 5000, kStart + 10'000, 7},         // starting before the run
        {kStart + 124'333, kStart + 124'334, 3},     // two ms (one point), three columns
        {kStart + 1'000'000, kStart + 1'000'000, 1},
        {kStart + 1'500'000, kStart + 5'000'000, 100}, // ending after the run
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from - kStart << ".." << c.to - kStart << " in " << c.columns);
        EXPECT_EQ(s.Decimate(c.from, c.to, c.columns), PerPoint(s, c.from, c.to, c.columns));
    }
}

TEST(PingSeries, MarksSurviveADayOfReplies)
{
    TPingSeries s;
    s.Restart(kStart);
    constexpr int kDay = 86'400;
    const qint64 lostAt = kStart + 40'000'000;
    const qint64 offlineAt = kStart + 70'000'500;
    for (int i = 0; i < kDay; ++i) {
        const qint64 at = kStart + qint64(i) * 1000;
        s.Append(at, TPingEvent::Reply, 20 + i % 5);
        if (at == lostAt)
            s.Append(at, TPingEvent::Lost);
    }
    s.Append(offlineAt, TPingEvent::Offline); // appended late: it goes at the last time
    const qint64 end = kStart + qint64(kDay) * 1000;
    const std::vector<TPingColumn> columns = s.Decimate(kStart, end, 345);
    int lost = 0, disconnected = 0;
    for (const TPingColumn& c : columns) {
        lost += c.lost;
        disconnected += c.disconnected;
        EXPECT_TRUE(c.replied);
        EXPECT_EQ(c.lowest, 20);
        EXPECT_EQ(c.highest, 24);
    }
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(disconnected, 1);
    EXPECT_TRUE(columns[std::size_t((lostAt - kStart) * 345 / (end - kStart + 1))].lost);
    EXPECT_TRUE(columns.back().disconnected);
    // Eight bytes a point, and the vector's spare room at most as much again.
    EXPECT_LE(s.MemoryBytes(), 2u * 8u * s.Count());
}

TEST(PingSeries, TheLastHoursEdgesAreBothShown)
{
    TPingSeries s;
    s.Restart(kStart);
    const qint64 now = kStart + 5 * 3'600'000;
    const qint64 from = now - 3'600'000;
    s.Append(from - 1, TPingEvent::Reply, 1);
    s.Append(from, TPingEvent::Reply, 2);
    s.Append(from + 1, TPingEvent::Lost);
    s.Append(now, TPingEvent::Reply, 3);
    s.Append(now + 1, TPingEvent::Reply, 4);
    const std::vector<TPingColumn> columns = s.Decimate(from, now, 360);
    EXPECT_EQ(columns.front(), (TPingColumn{2, 2, 2, 2, true, true, false, false, true}));
    EXPECT_EQ(columns.back(), (TPingColumn{3, 3, 3, 3, true}));
    for (std::size_t i = 1; i + 1 < columns.size(); ++i)
        EXPECT_EQ(columns[i], TPingColumn{}) << i;
}

TEST(PingSeries, TimesAndRoundTripsOutsideTheirRangeAreKeptAtItsEdge)
{
    TPingSeries s;
    s.Append(kStart + 500, TPingEvent::Reply, 70'000); // never restarted: starts here
    s.Append(kStart + 100, TPingEvent::Reply, -5);     // the clock set back
    s.Append(kStart + 900, TPingEvent::Lost, 44);
    EXPECT_EQ(s.StartMs(), kStart + 500);
    EXPECT_EQ(s.TimeOf(0), kStart + 500);
    EXPECT_EQ(s.TimeOf(1), kStart + 500);
    EXPECT_EQ(s.TimeOf(2), kStart + 900);
    EXPECT_EQ(s.At(0).rttMs, 65535);
    EXPECT_EQ(s.At(1).rttMs, 0);
    EXPECT_EQ(s.At(2).rttMs, 0);

    s.Restart(kStart);
    EXPECT_EQ(s.Count(), 0u);
    s.Append(kStart - 1000, TPingEvent::Offline); // before its start
    EXPECT_EQ(s.TimeOf(0), kStart);

    EXPECT_TRUE(s.Decimate(kStart, kStart + 10, 0).empty());
    EXPECT_EQ(s.Decimate(kStart + 10, kStart, 2), std::vector<TPingColumn>(2));
}

} // namespace
