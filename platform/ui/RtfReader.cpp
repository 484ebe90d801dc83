#include "platform/ui/RtfReader.h"

#include "platform/RtfParser.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace vorn {

void ReadRtf(QTextDocument& target, QByteArrayView rtf, bool applyFontSize)
{
    SetRtfDocument(target, ParseRtf(rtf), applyFontSize);
}

void SetRtfDocument(QTextDocument& target, const RtfDocument& source, bool applyFontSize)
{
    const bool undo = target.isUndoRedoEnabled();
    target.setUndoRedoEnabled(false);
    target.clear();

    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    bool first = true;
    for (const RtfParagraph& paragraph : source.paragraphs) {
        QTextBlockFormat blockFormat;
        if (paragraph.leftIndentTwips != 0)
            blockFormat.setLeftMargin(paragraph.leftIndentTwips / kTwipsPerPixel);
        if (first)
            cursor.setBlockFormat(blockFormat);
        else
            cursor.insertBlock(blockFormat, QTextCharFormat());
        first = false;

        for (const RtfRun& run : paragraph.runs) {
            QTextCharFormat format;
            if (const auto colour = source.colourOf(run.colour))
                format.setForeground(QColor(colour->red, colour->green, colour->blue));
            if (run.bold)
                format.setFontWeight(QFont::Bold);
            if (applyFontSize && run.fontHalfPoints > 0)
                format.setFontPointSize(run.fontHalfPoints / 2.0);
            cursor.insertText(run.text, format);
        }
    }
    cursor.endEditBlock();
    target.setUndoRedoEnabled(undo);
}

} // namespace vorn
