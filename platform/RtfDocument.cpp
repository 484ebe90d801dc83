/*
 * Turns paragraphs of runs back into plain text, resolves colour indices, and supplies the fixed
 * colour table of the history logs.
 */
#include "platform/RtfDocument.h"

namespace vorn {

QString RtfParagraph::text() const
{
    QString result;
    for (const RtfRun& run : runs)
        result += run.text;
    return result;
}

QList<RtfColour> HistoryColours()
{
    return {
        RtfColour{0, 0, 0, true},        RtfColour{11, 119, 14, false},
        RtfColour{106, 106, 106, false}, RtfColour{7, 62, 122, false},
        RtfColour{128, 128, 128, false},
    };
}

std::optional<RtfColour> RtfDocument::colourOf(int index) const
{
    // An index may come straight from a \cfN, so it is checked before the table is read; \cf0 into
    // the history table gives none, since entry 0 is automatic.
    if (index < 0 || index >= colours.size() || colours[index].automatic)
        return std::nullopt;
    return colours[index];
}

QString RtfDocument::plainText() const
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
