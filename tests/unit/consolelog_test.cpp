#include "formats/CodePage.h"
#include "gateway/ConsoleLog.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <random>

// The sanitizers bring their own allocator, which glibc's statistics do not see.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VORN_GLIBC_HEAP 1
#include <malloc.h>
#endif

using namespace vorn;

namespace {

constexpr std::uint32_t kGreen = 0x008000, kMaroon = 0x800000, kNavy = 0x000080, kGrey = 0x808080,
                        kPurple = 0x800080, kBlack = 0x000000;

struct ColourCase
{
    const char* line;
    std::uint32_t rgb;
};

class ConsoleLog : public ::testing::Test
{
protected:
    ConsoleLog()
    {
        // The lambda reads the member at each call, so a test moves the time simply by assigning
        // to now before the next Append.
        log.SetClock([this] { return now; });
    }
    QString Display(int row) const { return log.data(log.index(row), Qt::DisplayRole).toString(); }
    std::uint32_t Rgb(int row) const
    {
        return log.data(log.index(row), TConsoleLogModel::ColourRole).toUInt();
    }

    QTime now{9, 5, 7};
    TConsoleLogModel log;
};

} // namespace

TEST(ConsoleColour, FirstFittingRowOfTheTableDecides)
{
    // A line is matched from its first byte. "1004 WHISPER" also begins with "100", so the whisper
    // row must be tried before the grey one, while "10" and "1019 ERRO" are each one character
    // short of a match and stay black.
    const ColourCase cases[] = {
        {"1018 INFO \"You are now marked as being away.\"", kGreen},
        {"1018 INFOX", kGreen}, // a beginning, not a word
        {"1019 ERROR \"That user is not logged on.\"", kMaroon},
        {"1004 WHISPER Bob 0010 \"hi\"", kNavy}, // not grey although it begins with "100"
        {"1010 WHISPER Bob 0010 \"hi\"", kNavy},
        {"2000 NULL", kGrey},
        {"1002 JOIN Bob 0010 [CHAT]", kGrey},
        {"1009 USER Bob 0010 [CHAT]", kGrey},
        {"100", kGrey},
        {"1001 USER", kGrey},
        {"2010 NAME me", kPurple},
        {"/whois Bob", kBlack},
        {"Connection from [127.0.0.1]", kBlack},
        {"", kBlack},
        {"10", kBlack},
        {"1019 ERRO", kBlack},
        {"1018 info \"x\"", kBlack}, // letter case counts
        {" 1018 INFO \"x\"", kBlack},
        {"1011 WHISPER", kBlack},
    };
    for (const ColourCase& c : cases)
        EXPECT_EQ(ConsoleRgb(ConsoleColour(c.line)), c.rgb) << c.line;
}

TEST(ConsoleTimeStamp, TwoDigitsEachWithHoursFrom00To23)
{
    const std::pair<int, const char*> cases[] = {
        {0, "[00:00:00] "},
        {9 * 3600 + 5 * 60 + 7, "[09:05:07] "},
        {13 * 3600, "[13:00:00] "},
        {23 * 3600 + 59 * 60 + 59, "[23:59:59] "},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ConsoleTimeStamp(seconds), QLatin1String(text)) << seconds;
}

TEST_F(ConsoleLog, ErrorAtSevenPastNineFiveIsMaroonWithItsStamp)
{
    log.Append("1019 ERROR \"Unknown user.\"");
    ASSERT_EQ(log.rowCount(), 1);
    EXPECT_EQ(Display(0), "[09:05:07] 1019 ERROR \"Unknown user.\"");
    EXPECT_EQ(Rgb(0), kMaroon);
}

TEST_F(ConsoleLog, TimeIsTakenWhenTheLineArrivesNotWhenItIsShown)
{
    // Watches the model's signals and indexes during the appends and aborts the test when they
    // break the rules of QAbstractItemModel.
    QAbstractItemModelTester tester(&log, QAbstractItemModelTester::FailureReportingMode::Fatal);
    log.Append("2010 NAME me");
    now = QTime(23, 59, 58);
    log.Append("1018 INFO \"x\"");
    now = QTime(0, 0, 1);
    EXPECT_EQ(Display(0), "[09:05:07] 2010 NAME me");
    EXPECT_EQ(Rgb(0), kPurple);
    EXPECT_EQ(Display(1), "[23:59:58] 1018 INFO \"x\"");
    // A time passed in explicitly takes the place of the clock, which stands at 00:00:01 here.
    log.Append("x", QTime(7, 8, 9));
    EXPECT_EQ(Display(2), "[07:08:09] x");
}

TEST_F(ConsoleLog, EmptyLineIsTheStampAlone)
{
    log.Append("");
    ASSERT_EQ(log.rowCount(), 1);
    EXPECT_EQ(Display(0), "[09:05:07] ");
    EXPECT_TRUE(log.Line(0).isEmpty());
    EXPECT_EQ(Rgb(0), kBlack);
}

TEST_F(ConsoleLog, EveryByteSurvivesAndMarkupStaysText)
{
    static const char bytes[] = "a\0b\xff\x81\r\n<b>x</b>&amp;";
    const QByteArray line(bytes, sizeof bytes - 1);
    log.Append(line);
    EXPECT_EQ(log.Line(0), line);
    EXPECT_EQ(log.data(log.index(0), TConsoleLogModel::LineRole).toByteArray(), line);
    const QString shown = Display(0);
    EXPECT_EQ(shown, QStringLiteral("[09:05:07] ") + ToDisplay(line));
    EXPECT_TRUE(shown.contains(QChar(0)));
    EXPECT_TRUE(shown.contains(QChar(0xFF)));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("<b>x</b>&amp;")));
    EXPECT_EQ(FromDisplay(shown.mid(11)), line);
}

TEST_F(ConsoleLog, LongLineIsCutForDisplayButWholeForCopying)
{
    const QByteArray line = "1018 INFO " + QByteArray(TConsoleLogModel::kDisplayBytes * 3, 'x');
    log.Append(line);
    const QString shown = Display(0);
    EXPECT_EQ(shown.size(), 11 + TConsoleLogModel::kDisplayBytes + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(log.data(log.index(0), TConsoleLogModel::TextRole).toString(),
              QStringLiteral("[09:05:07] ") + ToDisplay(line));
    EXPECT_EQ(Rgb(0), kGreen);
}

// Lines of every length, some longer than the arena's chunks, read back byte for byte.
TEST_F(ConsoleLog, LinesCrossingChunkSizesReadBackExactly)
{
    QSignalSpy inserted(&log, &QAbstractItemModel::rowsInserted);
    // The fixed seed gives the same lengths and bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    QList<QByteArray> lines;
    for (int i = 0; i < 4000; ++i) {
        // Lengths run from 0 to 699, so empty lines occur too. Two lines are then replaced by far
        // larger ones, of 300 KiB and 1 MiB.
        qsizetype length = qsizetype(random() % 700);
        if (i == 1000)
            length = 300 * 1024;
        if (i == 2000)
            length = 1024 * 1024;
        QByteArray line(length, '\0');
        for (char& c : line)
            c = char(random());
        lines.append(line);
        log.Append(line);
    }
    ASSERT_EQ(log.Count(), lines.size());
    ASSERT_EQ(inserted.size(), lines.size());
    // Arguments 1 and 2 of rowsInserted are the first and last new row. They are equal because
    // each Append announces one row of its own.
    EXPECT_EQ(inserted.last().at(1).toInt(), 3999);
    EXPECT_EQ(inserted.last().at(2).toInt(), 3999);
    std::uint64_t total = 0;
    for (int i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(log.Line(i), lines[i]) << i;
        ASSERT_EQ(log.Colour(i), ConsoleColour(lines[i])) << i;
        total += std::uint64_t(lines[i].size());
    }
    EXPECT_EQ(log.TextBytes(), total);
}

TEST_F(ConsoleLog, AMillionLinesCostLittleMoreThanTheirText)
{
    constexpr int n = 1000000;
#if defined(VORN_GLIBC_HEAP)
    const auto heap = [] {
        const struct mallinfo2 m = mallinfo2();
        // glibc counts blocks it maps directly in hblkhd and not in uordblks, so large chunks
        // would be missed without the sum.
        return std::uint64_t(m.uordblks + m.hblkhd);
    };
    const std::uint64_t before = heap();
#endif
    const QByteArray whois = "1018 INFO \"Bob is using Warcraft III in channel ";
    for (int i = 0; i < n; ++i)
        log.Append(whois + QByteArray::number(i) + ".\"", QTime(0, 0).addSecs(i));

    ASSERT_EQ(log.Count(), n);
    // The time wraps at midnight. 999999 seconds are 11 whole days and 49599 seconds, which is
    // 13:46:39; 500000 are 5 days and 68000 seconds, which is 18:53:20.
    EXPECT_EQ(Display(n - 1), "[13:46:39] " + whois + "999999.\"");
    EXPECT_EQ(Display(n / 2), "[18:53:20] " + whois + "500000.\"");
    EXPECT_EQ(Rgb(n - 1), kGreen);

    // The text, 16 bytes of index a line, and the unfilled ends of the last chunk and block.
    const std::uint64_t bound = log.TextBytes() + 17 * std::uint64_t(n) + 512 * 1024;
    // The bound grants 17 bytes a line where the index takes 16, so one byte a line is left over
    // for unused space inside the chunks.
    EXPECT_LE(log.MemoryBytes(), bound);
    EXPECT_GE(log.MemoryBytes(), log.TextBytes() + 16 * std::uint64_t(n));
#if defined(VORN_GLIBC_HEAP)
    // What the allocator really handed out agrees with the model's own account.
    const std::uint64_t grown = heap() - before;
    // The extra fiftieth, 2 percent, leaves room for the allocator's own headers and rounding.
    EXPECT_LE(grown, bound + bound / 50);
    EXPECT_GE(grown, log.MemoryBytes());
#endif
}
