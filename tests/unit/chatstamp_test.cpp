#include "conversations/ChatStamp.h"

#include <gtest/gtest.h>

using namespace vorn;

TEST(ChatStamp, DateAndTimeOfTheConversation)
{
    // The 59 seconds are cut off, not rounded up, so the stamp says 09:05.
    const QDateTime may(QDate(2004, 5, 1), QTime(9, 5, 59));
    EXPECT_EQ(ChatStamp(may, QLatin1Char(':')).toStdString(), "2004-05-01 09:05");
    // A year below 1000 is padded to four digits, and the separator changes only the time part.
    EXPECT_EQ(ChatStamp(QDateTime(QDate(999, 12, 31), QTime(0, 0)), QLatin1Char('.')).toStdString(),
              "0999-12-31 00.00");
    EXPECT_EQ(
        ChatStamp(QDateTime(QDate(2024, 2, 29), QTime(23, 59)), QLatin1Char(':')).toStdString(),
        "2024-02-29 23:59");
    const QString header = ConversationHeader(ChatStamp(may, QLatin1Char(':')));
    EXPECT_EQ(header.toStdString(), "--------------- 2004-05-01 09:05 ---------------");
    // 15 hyphens, a space, the 16 characters of the stamp, a space and 15 hyphens make 48.
    EXPECT_EQ(header.size(), 48);
}

TEST(ChatStamp, TheLocalesTimeSeparator)
{
    const struct
    {
        const char* locale;
        char separator;
    } cases[] = {{"C", ':'}, {"en_US", ':'}, {"de_DE", ':'}, {"pl_PL", ':'}, {"fi_FI", '.'}};
    // On a failure the message adds the locale's short time format, the text that shows which
    // separator it uses.
    for (const auto& c : cases)
        EXPECT_EQ(TimeSeparator(QLocale(QString::fromLatin1(c.locale))), QLatin1Char(c.separator))
            << c.locale << ' '
            << QLocale(QString::fromLatin1(c.locale))
                   .timeFormat(QLocale::ShortFormat)
                   .toStdString();
}

TEST(ChatStamp, TheStampOfAHeaderLine)
{
    const QDateTime may(QDate(2004, 5, 1), QTime(9, 5));
    for (const QChar separator : {QChar(u':'), QChar(u'.'), QChar(u'\u0588')})
        EXPECT_EQ(ConversationHeaderStamp(ConversationHeader(ChatStamp(may, separator))),
                  ChatStamp(may, separator));
    const char* const others[] = {
        "",
        "--------------- 2004-05-01 09:05 --------------",   // a dash short
        "--------------- 2004-05-01 09:05 ----------------", // a dash more
        "--------------- 2004-05-01 0905  ---------------",
        "--------------- 2004/05/01 09:05 ---------------",
        "--------------- 2004-05-01 09:0x ---------------",
        "Me: --------------- 2004-05-01 09:05 -----------",
        "=============== 2004-05-01 09:05 ===============",
    };
    for (const char* line : others)
        EXPECT_TRUE(ConversationHeaderStamp(QString::fromLatin1(line)).isEmpty()) << line;
}
