/*
 * Joins the text of runs and paragraphs, and looks up colours by index.
 */
#include "formats/RtfDocument.h"

namespace vorn {

QString TRtfParagraph::Text() const
{
    QString result;
    for (const TRtfRun& run : runs)
        result += run.text;
    return result;
}

std::optional<TRtfColour> TRtfDocument::ColourOf(int index) const
{
    // The range checks come first, so the table is never read outside its bounds.
    if (index < 0 || index >= colours.size() || colours[index].automatic)
        return std::nullopt;
    return colours[index];
}

QString TRtfDocument::PlainText() const
{
    QString result;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        // Separators go only between paragraphs: no trailing newline, and an empty paragraph
        // leaves an empty line.
        if (i > 0)
            result += QLatin1Char('\n');
        for (const TRtfRun& run : paragraphs[i].runs)
            result += run.text;
    }
    return result;
}

} // namespace vorn
