#include "ping/TextWrap.h"

#include <gtest/gtest.h>

using namespace vorn;

TEST(WrapLines, KeepsWhatFitsAndBreaksTheRestAtBlanks)
{
    // Ten units a character.
    const auto advance = [](const QString& text) { return int(text.size()) * 10; };
    const struct
    {
        QStringList lines;
        int width;
        QStringList out;
    } cases[] = {
        // A line that fits stays whole, its trailing blank not measured.
        {{"In order ", "to watch "}, 80, {"In order ", "to watch "}},
        // A longer one breaks after the last word that fits; each break keeps its blank.
        {{"In order to watch ping "}, 100, {"In order ", "to watch ", "ping "}},
        {{"details you must turn "}, 140, {"details you ", "must turn "}},
        // A word wider than the width is alone on its line.
        {{"a Supercalifragilistic b"}, 50, {"a ", "Supercalifragilistic ", "b"}},
        {{"Unbroken"}, 30, {"Unbroken"}},
        // Nothing is lost or added: empty lines and runs of blanks stay.
        {{"", "x  y"}, 20, {"", "x  ", "y"}},
    };
    for (const auto& c : cases) {
        const QStringList out = WrapLines(c.lines, c.width, advance);
        EXPECT_EQ(out, c.out) << c.lines.join('|').toStdString() << " in " << c.width;
        EXPECT_EQ(out.join(QString()), c.lines.join(QString()));
    }
}
