/*
 * Checks how a long text is divided into a shown part from its start and a count of what is left
 * out, and the note that reports this count.
 */
#include "conversations/ShownText.h"

#include <gtest/gtest.h>

using namespace vorn;

TEST(ShownText, AtMostTheLimitFromTheStart)
{
    struct Case
    {
        qsizetype size;
        qsizetype limit;
        TShownText part;
    };
    // The two expected numbers add up to the size: one byte over the limit gives the limit and 1,
    // and a limit of 0 shows nothing of 3 bytes.
    const Case cases[] = {
        {0, kShownTextBytes, {0, 0}},
        {5, kShownTextBytes, {5, 0}},
        {kShownTextBytes, kShownTextBytes, {kShownTextBytes, 0}},
        {kShownTextBytes + 1, kShownTextBytes, {kShownTextBytes, 1}},
        {900 * 1024, kShownTextBytes, {kShownTextBytes, 900 * 1024 - kShownTextBytes}},
        {3, 0, {0, 3}},
    };
    for (const Case& c : cases) {
        const QByteArray text(c.size, 'x');
        EXPECT_EQ(ShownText(text, c.limit), c.part) << c.size << " bytes, limit " << c.limit;
    }
    EXPECT_EQ(ShownText(QByteArray(kShownTextBytes + 7, ' ')), (TShownText{kShownTextBytes, 7}))
        << "the window's own limit by default";
}

TEST(ShownText, TheMarkSaysHowMuchIsLeftOut)
{
    // Nothing left out means no mark, so it can be appended without a check.
    EXPECT_TRUE(TextCutMark(0).isEmpty());
    const QString mark = TextCutMark(905216);
    EXPECT_TRUE(mark.startsWith(QLatin1Char(' '))) << "apart from the text it follows";
    EXPECT_TRUE(mark.contains(QStringLiteral("text cut"))) << mark.toStdString();
    EXPECT_TRUE(mark.contains(QStringLiteral("905216 more characters"))) << mark.toStdString();
}
