/*
 * Turns the outcome of each echo into running figures, and results and figures into display text.
 * A tally is started by Reset and then fed one result at a time through Update, which keeps its
 * counts, average, loss and jitter sum in step. Fractions stay in integers: loss and jitter are
 * hundredths, rounded by one shared quotient and split into digits only when written. Nothing here
 * locks, so calls on one tally must not overlap.
 */
#include "ping/PingStats.h"

#include <QDate>

namespace vorn {
namespace {

const QString kSuffixStart = QStringLiteral(" (");
const QString kSuffixEnd = QStringLiteral("ms) ");

void AppendTwoDigits(QString& s, int n)
{
    s += QLatin1Char(char('0' + n / 10 % 10));
    s += QLatin1Char(char('0' + n % 10));
}

// Half to even, for a fraction whose denominator is positive.
qint64 RoundedQuotient(qint64 numerator, qint64 denominator)
{
    // Integer division truncates toward zero, so a negative remainder is shifted up and the
    // quotient becomes the floor: -7 / 2 goes from -3 rest -1 to -4 rest 1. The rounding below can
    // then assume a remainder from 0 up to the denominator.
    qint64 quotient = numerator / denominator;
    qint64 remainder = numerator % denominator;
    if (remainder < 0) {
        remainder += denominator;
        --quotient;
    }
    // Doubling the remainder finds the half without a fraction: 5 / 2 ties at 2 and stays, 7 / 2
    // ties at 3 and goes up to 4.
    const qint64 twice = 2 * remainder;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

bool IsLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// What stands between the hours and the minutes of the locale's time format, quotes removed.
QString TimeSeparatorOf(const QString& format)
{
    qsizetype i = 0;
    while (i < format.size() && format[i] != QLatin1Char('h') && format[i] != QLatin1Char('H'))
        ++i;
    while (i < format.size() && (format[i] == QLatin1Char('h') || format[i] == QLatin1Char('H')))
        ++i;
    QString separator;
    bool quoted = false;
    for (; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        // An unquoted letter starts the next field. "HH'h'mm" therefore gives "h", while "h:mm"
        // gives ":".
        if (!quoted && IsLetter(c))
            break;
        separator += c;
    }
    return separator.isEmpty() ? QStringLiteral(":") : separator;
}

// An earlier suffix at the very end of the tip: " (" + digits or "*" + "ms) ".
qsizetype EarlierSuffixAt(const QString& tip)
{
    if (!tip.endsWith(kSuffixEnd))
        return -1;
    // The last " (" is taken so that earlier brackets survive: in "VORN (Alpha) (12ms) " only the
    // part from " (12" on is the suffix.
    const qsizetype start = tip.lastIndexOf(kSuffixStart);
    if (start < 0)
        return -1;
    const qsizetype first = start + kSuffixStart.size();
    // The length cannot be negative, because the end mark holds no "(" and so cannot overlap the
    // start mark.
    const QStringView result = QStringView(tip).mid(first, tip.size() - kSuffixEnd.size() - first);
    if (result == QLatin1String("*"))
        return start;
    if (result.isEmpty())
        return -1;
    for (const QChar c : result) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    return start;
}

} // namespace

QString PingResultText(const TPingResult& result)
{
    return result ? QString::number(*result) : QStringLiteral("*");
}

TPingLocale TPingLocale::From(const QLocale& locale)
{
    TPingLocale marks;
    marks.timeSeparator = TimeSeparatorOf(locale.timeFormat(QLocale::ShortFormat));
    marks.decimalPoint = locale.decimalPoint();
    return marks;
}

int BlendAverage(int average, int t)
{
    // The newest reply weighs half, the one before it a quarter and so on, so this is no mean over
    // the run. The sum is widened first so that two large values cannot overflow.
    return int(RoundedQuotient(qint64(average) + t, 2));
}

int PacketLossHundredths(int lost, int transmitted)
{
    if (transmitted <= 0)
        return 0;
    // Widened before multiplying, as an int would overflow from 214,749 lost echoes on. 1 of 3
    // gives 3333, shown as 33.33.
    return int(RoundedQuotient(qint64(lost) * 10000, transmitted));
}

int JitterHundredths(qint64 sumMs, int pairs)
{
    if (pairs <= 0)
        return 0;
    return int(RoundedQuotient(sumMs * 100, pairs));
}

QString FormatPacketLoss(int hundredths, const QString& decimalPoint)
{
    // The sign is written separately, since -50 / 100 is 0 and would lose it; -50 comes out as
    // "-0.5". Widening before the negation keeps the smallest int in range.
    const bool negative = hundredths < 0;
    const qint64 magnitude = negative ? -qint64(hundredths) : hundredths;
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 100);
    const int fraction = int(magnitude % 100);
    if (fraction == 0)
        return text;
    text += decimalPoint;
    // The tens digit is written even when it is 0, the last digit only when it is not: 1205 gives
    // "12.05" and 1250 gives "12.5".
    text += QLatin1Char(char('0' + fraction / 10));
    if (fraction % 10 != 0)
        text += QLatin1Char(char('0' + fraction % 10));
    return text;
}

QString FormatJitter(int hundredths, const QString& decimalPoint)
{
    return FormatPacketLoss(hundredths, decimalPoint) + QStringLiteral("ms");
}

QString FormatPingTime(QTime time, const QString& timeSeparator)
{
    QString text;
    text.reserve(8);
    AppendTwoDigits(text, time.hour());
    text += timeSeparator;
    AppendTwoDigits(text, time.minute());
    text += timeSeparator;
    AppendTwoDigits(text, time.second());
    return text;
}

QString PingHistoryLine(QTime time, const TPingResult& result, const QString& timeSeparator)
{
    return QLatin1Char('[') + FormatPingTime(time, timeSeparator) + QStringLiteral("] ") +
           PingResultText(result) + QStringLiteral("ms");
}

QString StartedText(const QDateTime& started, const QString& timeSeparator)
{
    const QDate date = started.date();
    QString text = QStringLiteral("Started:\n");
    text += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    text += QLatin1Char('-');
    AppendTwoDigits(text, date.month());
    text += QLatin1Char('-');
    AppendTwoDigits(text, date.day());
    text += QLatin1Char(' ');
    text += FormatPingTime(started.time(), timeSeparator);
    return text;
}

QString WithPingSuffix(const QString& tip, const TPingResult& result)
{
    // Cutting the old suffix first keeps the tip from growing with each update.
    const qsizetype earlier = EarlierSuffixAt(tip);
    QString text = earlier >= 0 ? tip.left(earlier) : tip;
    text += kSuffixStart;
    text += PingResultText(result);
    text += kSuffixEnd;
    return text;
}

void TPingTally::Reset(const QDateTime& now)
{
    stats = TPingStatistics{};
    stats.started = now;
    previousReply.reset();
}

void TPingTally::Update(const TPingResult& result)
{
    if (result) {
        const int t = *result;
        // The first reply sets all three figures; blended with the initial 0 it would be halved,
        // and the lowest would stay at 0. This relies on received being raised only further down.
        if (stats.received == 0) {
            stats.average = stats.lowest = stats.highest = t;
        } else {
            stats.average = BlendAverage(stats.average, t);
            if (stats.lowest > t)
                stats.lowest = t;
            if (stats.highest < t)
                stats.highest = t;
        }
        if (previousReply) {
            // Replies of 20, 26 and 23 add 6 and 3, so the sum is 9 over 2 pairs, a jitter of 4.5
            // ms.
            const qint64 step = qint64(t) - *previousReply;
            stats.jitterSumMs += step < 0 ? -step : step;
            ++stats.jitterPairs;
        }
        previousReply = t;
        ++stats.received;
        lossRun = 0;
    } else {
        previousReply.reset();
        ++stats.lost;
        ++lossRun;
    }
    ++stats.transmitted;
    // Computed after both counts are raised, so that this echo is included: a first echo that is
    // lost gives 10000, not 0.
    stats.lossHundredths = PacketLossHundredths(stats.lost, stats.transmitted);
    if (lossRun >= kLossesPerDisconnection) {
        ++stats.disconnections;
        // Starting over makes six losses in a row count as two disconnections, not four.
        lossRun = 0;
    }
}

} // namespace vorn
