/*
 * Walks the blocks and fragments of a text document and builds paragraphs and runs from them,
 * which WriteRtf then turns into bytes. Runs refer to colours by index into the result's own
 * table, which starts as the caller's and may grow during the walk, so the runs are only
 * meaningful together with that table.
 */
#include "formats/ui/RtfExport.h"

#include "formats/RtfWriter.h"
#include "formats/ui/RtfReader.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>

namespace vorn {
namespace {

// Entries are only ever appended, never moved, so the indices given to earlier runs stay right.
// The colour's alpha is dropped.
int ColourIndex(QList<TRtfColour>& table, const QColor& colour)
{
    const TRtfColour wanted{static_cast<std::uint8_t>(colour.red()),
                            static_cast<std::uint8_t>(colour.green()),
                            static_cast<std::uint8_t>(colour.blue()), false};
    const qsizetype found = table.indexOf(wanted);
    if (found >= 0)
        return static_cast<int>(found);
    table.append(wanted);
    return static_cast<int>(table.size() - 1);
}

// Rounds to the nearest half point: 10.5 points give 21, 10.3 also give 21.
int HalfPoints(double points)
{
    return static_cast<int>(std::lround(points * 2.0));
}

} // namespace

TRtfDocument RtfFromTextDocument(const QTextDocument& source, const QList<TRtfColour>& colours,
                                 int firstBlock)
{
    TRtfDocument result;
    result.colours = colours;
    const QFont font = source.defaultFont();
    result.fontName = font.family();
    // A font set in pixels reports no positive point size. It is converted at 96 pixels per inch:
    // 16 pixels are 12 points, so 24 half-points.
    if (font.pointSizeF() > 0)
        result.fontHalfPoints = HalfPoints(font.pointSizeF());
    else if (font.pixelSize() > 0)
        result.fontHalfPoints = HalfPoints(font.pixelSize() * 72.0 / 96.0);

    // A firstBlock past the end finds an invalid block, and the result has its font and colours
    // but no paragraphs. An empty block still gives a paragraph, one without runs.
    for (QTextBlock block = source.findBlockByNumber(firstBlock); block.isValid();
         block = block.next()) {
        TRtfParagraph paragraph;
        // A margin of 48 pixels becomes 720 twips.
        paragraph.leftIndentTwips =
            static_cast<int>(std::lround(block.blockFormat().leftMargin() * kTwipsPerPixel));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            TRtfRun run;
            run.text = fragment.text();
            if (const QColor colour = FileColour(format); colour.isValid())
                run.colour = ColourIndex(result.colours, colour);
            // The run knows only bold or not, so DemiBold and heavier weights count as bold.
            run.bold = format.fontWeight() >= QFont::DemiBold;
            if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
                run.fontHalfPoints = HalfPoints(format.fontPointSize());
            paragraph.runs.append(std::move(run));
        }
        result.paragraphs.append(std::move(paragraph));
    }
    return result;
}

QByteArray WriteRtf(const QTextDocument& source, const QList<TRtfColour>& colours)
{
    return WriteRtf(RtfFromTextDocument(source, colours));
}

} // namespace vorn
