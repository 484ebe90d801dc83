/*
 * Checks the ping figures and the texts made from them against values worked out by hand. Runs of
 * outcomes go through Feed into a TPingTally, whose average, loss run and jitter carry over from
 * one outcome to the next, so the order within a run matters as much as its content. The rounding,
 * formatting and tray suffix functions are called directly with tables of cases, and the history
 * model is taken through its advice, its lines and its clearing. Fractions are kept as whole
 * hundredths, which lets the tests compare integers exactly.
 */
#include "ping/PingHistory.h"
#include "ping/PingStats.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vorn;

namespace {

// A run of outcomes written as text: a number is a reply of that many ms, "*" a lost echo,
// "R" a Reset.
void Feed(TPingTally& tally, const std::vector<std::string>& outcomes)
{
    // The tally is not cleared first, so a second Feed goes on from where the last one stopped.
    for (const std::string& o : outcomes) {
        // The moment given to Reset is arbitrary: the tests that use "R" do not look at the start
        // time. Text that begins with no number makes std::stoi throw, which fails the test
        // instead of passing as some outcome.
        if (o == "R")
            tally.Reset(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        else if (o == "*")
            tally.Update(std::nullopt);
        else
            tally.Update(std::stoi(o));
    }
}

TEST(PingStats, AverageBlendsWithHalvesToEven)
{
    // 10 and 11 give 10.5, which goes down to 10, while 11 and 12 give 11.5, which goes up to 12.
    // Cutting the fraction off would fail the second case and rounding halves up the first, so
    // both are needed.
    const struct
    {
        int average, t, expected;
    } cases[] = {
        {10, 11, 10}, {11, 12, 12},    {10, 12, 11},       {0, 1, 0},          {1, 2, 2},
        {0, 0, 0},    {5000, 0, 2500}, {4999, 5000, 5000}, {4998, 4999, 4998},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendAverage(c.average, c.t), c.expected) << c.average << " and " << c.t;
}

TEST(PingStats, RepliesSetAverageLowestAndHighest)
{
    // The average is a running blend and not the mean: a new reply weighs as much as all earlier
    // ones together. 200 then 30 gives 115, and 1000 lifts that to 557.5, rounded to 558, where
    // the mean would be 410. Swapping two replies can therefore change the result.
    const struct
    {
        std::vector<std::string> outcomes;
        // The received count also starts again at a Reset: 50, 70, a Reset and 20 leave 1.
        int average, lowest, highest, received;
    } cases[] = {
        {{"10"}, 10, 10, 10, 1},
        {{"10", "11"}, 10, 10, 11, 2},
        {{"10", "11", "12"}, 11, 10, 12, 3},
        {{"200", "30", "1000"}, 558, 30, 1000, 3}, // 115, then (115 + 1000) / 2 = 557.5
        // A lost echo leaves all three as they were.
        {{"10", "*", "12"}, 11, 10, 12, 2},
        {{"40", "*", "*"}, 40, 40, 40, 1},
        // After a Reset the first reply sets all three, whatever they showed before.
        {{"50", "70", "R", "20"}, 20, 20, 20, 1},
        {{"5", "R", "*", "900"}, 900, 900, 900, 1},
        {{"*"}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TPingTally tally;
        Feed(tally, c.outcomes);
        SCOPED_TRACE(testing::PrintToString(c.outcomes));
        EXPECT_EQ(tally.stats.average, c.average);
        EXPECT_EQ(tally.stats.lowest, c.lowest);
        EXPECT_EQ(tally.stats.highest, c.highest);
        EXPECT_EQ(tally.stats.received, c.received);
    }
}

TEST(PingStats, PacketLossHasTwoDecimalsWithHalvesToEven)
{
    // The loss is rounded once, to whole hundredths of a percent. 1 of 7 is 14.2857, so 1429 and
    // "14.29"; 1 of 40000 is 0.0025, a quarter of a hundredth, so a loss can show as "0" although
    // an echo was lost.
    const struct
    {
        int lost, transmitted;
        const char* text;
    } cases[] = {
        {1, 3, "33.33"},
        {2, 3, "66.67"},
        {1, 8, "12.5"},
        {0, 5, "0"},
        {5, 5, "100"},
        {1, 7, "14.29"},
        {1, 10000, "0.01"},
        {1, 40000, "0"},
        // 3.125 and 9.375 are halves of a hundredth: to the even neighbour.
        {1, 32, "3.12"},
        {3, 32, "9.38"},
        {5, 32, "15.62"},
        {1, 1, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            FormatPacketLoss(PacketLossHundredths(c.lost, c.transmitted), QStringLiteral(".")),
            QString::fromLatin1(c.text))
            << c.lost << " of " << c.transmitted;
    // The separator belongs to the caller's locale. Zeros at the end are dropped, 1250 giving
    // "12,5", and with no hundredths left the separator goes too.
    EXPECT_EQ(FormatPacketLoss(3333, QStringLiteral(",")), "33,33");
    EXPECT_EQ(FormatPacketLoss(1250, QStringLiteral(",")), "12,5");
    EXPECT_EQ(FormatPacketLoss(10000, QStringLiteral(",")), "100");
}

TEST(PingStats, TallyKeepsCountsAndPacketLoss)
{
    TPingTally tally;
    Feed(tally, {"10", "*", "12"});
    EXPECT_EQ(tally.stats.transmitted, 3);
    EXPECT_EQ(tally.stats.received, 2);
    EXPECT_EQ(tally.stats.lost, 1);
    EXPECT_EQ(tally.stats.lossHundredths, 3333);
    // Goes on with the same tally: one more lost echo and four replies make 2 lost of 8, which is
    // 25 percent. Loss is worked out over the whole run since the start, not over the latest
    // outcomes.
    Feed(tally, {"*", "5", "5", "5", "5"});
    EXPECT_EQ(tally.stats.transmitted, 8);
    EXPECT_EQ(tally.stats.lossHundredths, 2500);
}

TEST(PingStats, ThreeLostInARowCountOneDisconnection)
{
    // The third loss in a row adds one disconnection and sets the run back to 0, so five losses
    // leave one disconnection and a run of 2, and the sixth makes the second. Without that step
    // back, a fourth loss would be counted as a new disconnection.
    const struct
    {
        std::vector<std::string> outcomes;
        int disconnections, lossRun;
    } cases[] = {
        {{"*", "*"}, 0, 2},
        {{"*", "*", "*"}, 1, 0},
        {{"*", "*", "1", "*"}, 0, 1}, // a reply in between starts the count again
        {{"*", "*", "*", "*", "*"}, 1, 2},
        {{"*", "*", "*", "*", "*", "*"}, 2, 0},
        // Reset leaves the loss run: two, a Reset, one more.
        {{"*", "*", "R", "*"}, 1, 0},
        {{"*", "*", "*", "R"}, 0, 0},
        {{"*", "R", "*", "R", "*"}, 1, 0},
    };
    for (const auto& c : cases) {
        TPingTally tally;
        Feed(tally, c.outcomes);
        SCOPED_TRACE(testing::PrintToString(c.outcomes));
        EXPECT_EQ(tally.stats.disconnections, c.disconnections);
        EXPECT_EQ(tally.lossRun, c.lossRun);
    }
}

TEST(PingStats, JitterIsTheMeanStepBetweenRepliesInARow)
{
    // Steps are added without their sign, so 10, 20, 10 gives 10 + 10 = 20 over two pairs instead
    // of cancelling out. In 10, 12, lost, 30, 31 only 2 and 1 count; the 18 between 12 and 30
    // spans a lost echo.
    const struct
    {
        std::vector<std::string> outcomes;
        qint64 sum;
        int pairs;
    } cases[] = {
        {{}, 0, 0},
        {{"10"}, 0, 0},
        {{"10", "14"}, 4, 1},
        {{"14", "10"}, 4, 1},
        {{"10", "20", "10"}, 20, 2},
        {{"20", "20", "20"}, 0, 2},
        // A lost echo or a Reset ends the pair.
        {{"10", "*", "14"}, 0, 0},
        {{"10", "12", "*", "30", "31"}, 3, 2},
        {{"10", "*", "*", "*", "50", "52"}, 2, 1},
        {{"10", "12", "R", "90"}, 0, 0},
        {{"10", "12", "R", "90", "91"}, 1, 1},
    };
    for (const auto& c : cases) {
        TPingTally tally;
        Feed(tally, c.outcomes);
        SCOPED_TRACE(testing::PrintToString(c.outcomes));
        EXPECT_EQ(tally.stats.jitterSumMs, c.sum);
        EXPECT_EQ(tally.stats.jitterPairs, c.pairs);
    }
    // No pairs gives 0, so the mean can be asked for before a second reply has come.
    const struct
    {
        // 65535 * 86400 is 5,662,224,000, more than 32 bits hold even before scaling to
        // hundredths, hence a 64-bit sum.
        qint64 sum;
        int pairs, hundredths;
    } means[] = {
        {0, 0, 0},
        {0, 5, 0},
        {4, 1, 400},
        {20, 2, 1000},
        {1, 3, 33},
        {2, 3, 67}, // 0.333... and 0.666...
        {1, 8, 12},
        {3, 8, 38},                        // 0.125 and 0.375: halves to the even neighbour
        {65535LL * 86400, 86400, 6553500}, // a day of the largest steps does not overflow
    };
    for (const auto& m : means)
        EXPECT_EQ(JitterHundredths(m.sum, m.pairs), m.hundredths) << m.sum << " / " << m.pairs;
}

TEST(PingStats, ResetStartsFreshFiguresAtItsMoment)
{
    TPingTally tally;
    Feed(tally, {"10", "*", "30"});
    const QDateTime now(QDate(2025, 12, 31), QTime(23, 59, 58));
    tally.Reset(now);
    // Comparing whole structures, with only the start time set on the fresh one, catches a figure
    // that Reset leaves behind without naming it here.
    TPingStatistics fresh;
    fresh.started = now;
    EXPECT_EQ(tally.stats, fresh);
}

TEST(PingStats, TextsOfTheHistoryAndTheWindow)
{
    EXPECT_EQ(PingResultText(std::nullopt), "*");
    EXPECT_EQ(PingResultText(0), "0");
    EXPECT_EQ(PingResultText(5000), "5000");
    const QString colon = QStringLiteral(":");
    // A lost echo keeps the "ms" after its star, so the line has the same shape as a reply's.
    EXPECT_EQ(PingHistoryLine(QTime(12, 0, 5), std::nullopt, colon), "[12:00:05] *ms");
    EXPECT_EQ(PingHistoryLine(QTime(9, 3, 7), 42, colon), "[09:03:07] 42ms");
    EXPECT_EQ(PingHistoryLine(QTime(0, 0, 0), 0, QStringLiteral(".")), "[00.00.00] 0ms");
    EXPECT_EQ(StartedText(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), colon),
              "Started:\n2024-03-05 07:08:09");
    EXPECT_EQ(StartedText(QDateTime(QDate(2024, 12, 25), QTime(23, 0, 0)), QStringLiteral(".")),
              "Started:\n2024-12-25 23.00.00");
}

TEST(PingStats, SeparatorsComeFromTheLocale)
{
    const TPingLocale c = TPingLocale::From(QLocale::c());
    EXPECT_EQ(c.timeSeparator, ":");
    EXPECT_EQ(c.decimalPoint, ".");
    const TPingLocale german = TPingLocale::From(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.timeSeparator, ":");
    EXPECT_EQ(german.decimalPoint, ",");
    const TPingLocale finnish = TPingLocale::From(QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(finnish.timeSeparator, ".");
    EXPECT_EQ(finnish.decimalPoint, ",");
}

TEST(PingStats, TraySuffixIsAppendedOrReplacesTheEarlierOne)
{
    // The suffix starts and ends with a blank, and the last one matters: it is part of what marks
    // an earlier suffix on the next call. " (12ms) " at the end is cut off before " (7ms) " is
    // added, so repeated calls do not pile up.
    const struct
    {
        const char* tip;
        TPingResult result;
        const char* expected;
    } cases[] = {
        {"VORN: Online", 12, "VORN: Online (12ms) "},
        {"", 12, " (12ms) "},
        {"VORN: Online (12ms) ", 7, "VORN: Online (7ms) "},
        {"VORN: Online (7ms) ", std::nullopt, "VORN: Online (*ms) "},
        {"VORN: Online (*ms) ", 5000, "VORN: Online (5000ms) "},
        {"VORN: Online (5000ms) ", 3, "VORN: Online (3ms) "},
        {"VORN: Connecting... (40ms) ", 41, "VORN: Connecting... (41ms) "},
        {"VORN: User Alpha is online", 9, "VORN: User Alpha is online (9ms) "},
        {"VORN: New message from Beta (9ms) ", 8, "VORN: New message from Beta (8ms) "},
        // Where taking ten characters from the first " (" would go wrong: a name that holds
        // " (" keeps its notice whole, and a suffix longer than ten characters goes whole.
        {"VORN: User (Alpha) is online", 9, "VORN: User (Alpha) is online (9ms) "},
        {"VORN: User (Alpha) is online (9ms) ", 10, "VORN: User (Alpha) is online (10ms) "},
        {"VORN: Online (123456ms) ", 1, "VORN: Online (1ms) "},
        // Only a whole suffix at the very end is an earlier one.
        {"VORN: Online (", 1, "VORN: Online ( (1ms) "},
        {"VORN: Online (ms) ", 1, "VORN: Online (ms)  (1ms) "},
        {"VORN: Online (1x2ms) ", 1, "VORN: Online (1x2ms)  (1ms) "},
        {"VORN: Online (12ms) x", 1, "VORN: Online (12ms) x (1ms) "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithPingSuffix(QString::fromLatin1(c.tip), c.result),
                  QString::fromLatin1(c.expected))
            << c.tip;
}

TEST(PingHistory, AdviceUntilTheFirstClearThenOneLinePerEcho)
{
    TPingHistoryModel history({QStringLiteral("first "), QStringLiteral("second")});
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(history.Text(0), "first ");
    EXPECT_EQ(history.Text(1), "second");
    // Laid out anew for a narrow view while it is all there is.
    history.SetAdvice({QStringLiteral("fir"), QStringLiteral("st "), QStringLiteral("second")});
    // Three rows, not five: new advice takes the place of the old.
    EXPECT_EQ(history.Count(), 3);

    history.Clear();
    EXPECT_EQ(history.Count(), 0);
    history.SetAdvice({QStringLiteral("back?")});
    EXPECT_EQ(history.Count(), 0) << "a cleared advice stays gone";
    history.Append(12, QTime(12, 0, 4));
    history.Append(std::nullopt, QTime(12, 0, 10));
    history.Append(0, QTime(23, 59, 59));
    ASSERT_EQ(history.Count(), 3);
    EXPECT_EQ(history.Text(0), "[12:00:04] 12ms");
    EXPECT_EQ(history.Text(1), "[12:00:10] *ms");
    EXPECT_EQ(history.Text(2), "[23:59:59] 0ms");
    EXPECT_EQ(history.data(history.index(1), Qt::DisplayRole).toString(), "[12:00:10] *ms");
    // The new separator shows in a line appended earlier, so a row's text depends on the separator
    // at reading time, not at appending time.
    history.SetTimeSeparator(QStringLiteral("."));
    EXPECT_EQ(history.Text(0), "[12.00.04] 12ms");

    history.Clear();
    EXPECT_EQ(history.Count(), 0);
    // A count of 0 alone would not show that the storage was given back.
    EXPECT_EQ(history.MemoryBytes(), 0u);
}

TEST(PingHistory, ADayOfPingingCostsEightBytesALine)
{
    TPingHistoryModel history({});
    constexpr int kDay = 24 * 3600;
    for (int i = 0; i < kDay; ++i)
        history.Append(i % 7 == 0 ? TPingResult() : TPingResult(i % 5000),
                       QTime::fromMSecsSinceStartOfDay(i * 1000));
    ASSERT_EQ(history.Count(), kDay);
    // 86399 leaves 5 when divided by 7, so the last line is a reply, of 86399 % 5000 = 1399 ms.
    EXPECT_EQ(history.Text(kDay - 1), "[23:59:59] 1399ms");
    EXPECT_EQ(history.Text(7), "[00:00:07] *ms");
    // Eight bytes a line leave less than one more for spare room. A vector grown by doubling would
    // hold 131,072 entries, 1,048,576 bytes, and break the limit of 777,600.
    EXPECT_LT(history.MemoryBytes(), std::uint64_t(kDay) * 9);
}

} // namespace
