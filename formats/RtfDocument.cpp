#include "formats/RtfDocument.h"

namespace vorn {

QString RtfParagraph::Text() const
{
    QString result;
    for (const RtfRun& run : runs)
        result += run.text;
    return result;
}

std::optional<RtfColour> RtfDocument::ColourOf(int index) const
{
    if (index < 0 || index >= colours.size() || colours[index].automatic)
        return std::nullopt;
    return colours[index];
}

QString RtfDocument::PlainText() const
{
    QString result;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            result += QLatin1Char('\n');
        for (const RtfRun& run : paragraphs[i].runs)
            result += run.text;
    }
    return result;
}

} // namespace vorn
