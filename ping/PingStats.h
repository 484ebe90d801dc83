#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>

namespace vorn {

// The outcome of one echo: the round-trip time in milliseconds, or nothing when no reply came
// (shown as "*").
using TPingResult = std::optional<int>;

// "12", or "*" for a lost echo.
QString PingResultText(const TPingResult& result);

// The separators the figures are written with, from the person's locale.
struct TPingLocale
{
    QString timeSeparator = QStringLiteral(":");
    QString decimalPoint = QStringLiteral(".");

    static TPingLocale From(const QLocale& locale);
    static TPingLocale System() { return From(QLocale::system()); }
};

// (average + t) / 2 to a whole number, a half going to the even neighbour.
int BlendAverage(int average, int t);

// lost / transmitted * 100 in hundredths of a percent, a half going to the even neighbour.
// Exact: 3 of 32 is 9.375 %, which gives 938 (dividing by a floating 0.01 would give 937).
int PacketLossHundredths(int lost, int transmitted);

// The general number format: "33.33", "12.5", "0", "100".
QString FormatPacketLoss(int hundredths, const QString& decimalPoint);

// "hh:nn:ss" with the locale's time separator.
QString FormatPingTime(QTime time, const QString& timeSeparator);

// "[hh:nn:ss] " + result + "ms".
QString PingHistoryLine(QTime time, const TPingResult& result, const QString& timeSeparator);

// "Started:\n" + "yyyy-mm-dd " + "hh:nn:ss".
QString StartedText(const QDateTime& started, const QString& timeSeparator);

// The tray tip with the ping time at its end: " (" + result + "ms) ". A suffix an earlier
// update left at the end is replaced, whatever its length, and nothing else of the tip is
// touched: a tray notice may itself hold " (", as in a user name such as "(Alpha)".
QString WithPingSuffix(const QString& tip, const TPingResult& result);

// The mean of sumMs over pairs, in hundredths of a millisecond, a half going to the even
// neighbour; 0 without a pair.
int JitterHundredths(qint64 sumMs, int pairs);
// In the packet loss's number format: "3.41ms", "2ms".
QString FormatJitter(int hundredths, const QString& decimalPoint);

// The figures of one pinging, from its Reset on.
struct TPingStatistics
{
    QDateTime started;
    int average = 0;
    int lowest = 0;
    int highest = 0;
    int transmitted = 0;
    int received = 0;
    int lost = 0;
    int lossHundredths = 0; // packet loss in hundredths of a percent
    int disconnections = 0;
    // Jitter: the sum of |t - previous t| over pairs of replies with no lost echo between them.
    qint64 jitterSumMs = 0;
    int jitterPairs = 0;

    bool operator==(const TPingStatistics&) const = default;
};

// The statistics and the loss run, which outlives a Reset: two lost echoes, a Reset and one
// more lost echo count a disconnection.
struct TPingTally
{
    // Three lost echoes in a row count one disconnection.
    static constexpr int kLossesPerDisconnection = 3;

    TPingStatistics stats;
    int lossRun = 0;
    // The reply a next one pairs with for the jitter; a lost echo or a Reset ends the pair.
    TPingResult previousReply;

    void Reset(const QDateTime& now);
    void Update(const TPingResult& result);
};

} // namespace vorn
