#include "conversations/ChatStamp.h"

namespace vorn {

QChar TimeSeparator(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format[i] != QLatin1Char('h') && format[i] != QLatin1Char('H'))
        ++i;
    // The whole run of hour letters is passed, so "HH.mm" and "h.mm" both give '.'.
    while (i < format.size() && (format[i] == QLatin1Char('h') || format[i] == QLatin1Char('H')))
        ++i;
    for (; i < format.size() && format[i] != QLatin1Char('m'); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('\'') && !c.isSpace())
            return c;
    }
    return QLatin1Char(':');
}

QString ChatStamp(const QDateTime& at, QChar timeSeparator)
{
    const QTime t = at.time();
    return at.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0')) + timeSeparator +
           QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString ConversationHeader(const QString& stamp)
{
    // TChatForm::FormCreate cuts the header at this count.
    const QString dashes(15, QLatin1Char('-'));
    return dashes + QLatin1Char(' ') + stamp + QLatin1Char(' ') + dashes;
}

QString ConversationHeaderStamp(QStringView line)
{
    // 15 dashes, a blank, "yyyy-MM-dd hh?mm", a blank, 15 dashes.
    constexpr qsizetype kDashes = 15;
    constexpr qsizetype kStamp = 16;
    if (line.size() != 2 * kDashes + 2 + kStamp || line[kDashes] != QLatin1Char(' ') ||
        line[kDashes + 1 + kStamp] != QLatin1Char(' '))
        return {};
    for (qsizetype i = 0; i < kDashes; ++i) {
        if (line[i] != QLatin1Char('-') || line[line.size() - 1 - i] != QLatin1Char('-'))
            return {};
    }
    const QStringView stamp = line.sliced(kDashes + 1, kStamp);
    for (qsizetype i = 0; i < kStamp; ++i) {
        const QChar c = stamp[i];
        const bool digitWanted = i != 4 && i != 7 && i != 10 && i != 13;
        if (digitWanted != (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return {};
    }
    if (stamp[4] != QLatin1Char('-') || stamp[7] != QLatin1Char('-') ||
        stamp[10] != QLatin1Char(' '))
        return {};
    return stamp.toString();
}

} // namespace vorn
