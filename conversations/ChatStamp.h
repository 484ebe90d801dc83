#pragma once

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace vorn {

// The separator between hours and minutes in the locale's short time format: its first
// character after the hours that is neither a quote nor a blank; ':' when it has none.
QChar TimeSeparator(const QLocale& locale);

// "2004-05-01 09:05": four-digit year, month and day joined by hyphens, then the hour (0-23)
// and the minute, two digits each.
QString ChatStamp(const QDateTime& at, QChar timeSeparator);

// "--------------- " + stamp + " ---------------" (48 characters for a one-character separator).
QString ConversationHeader(const QString& stamp);

// The stamp of a conversation's header line ("2004-05-01 09:05", with the time separator it was
// written with); empty for any other line.
QString ConversationHeaderStamp(QStringView line);

} // namespace vorn
