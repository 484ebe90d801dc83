/*
 * Builds the dated line that opens a conversation: TimeSeparator picks the hour-minute separator
 * from the locale, ChatStamp puts it into the stamp and ConversationHeader frames the result in
 * dashes.
 */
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

} // namespace vorn
