#include "platform/ui/RtfReader.h"

#include "platform/RtfParser.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace vorn {

namespace {

// Fills a text document a paragraph at a time: a block per paragraph with its left margin, a
// fragment per run.
class TDocumentFiller
{
public:
    TDocumentFiller(QTextDocument& target, bool applyFontSize)
        : target_(target), undo_(target.isUndoRedoEnabled()), applyFontSize_(applyFontSize)
    {
        target_.setUndoRedoEnabled(false);
        target_.clear();
        cursor_ = QTextCursor(&target_);
        cursor_.beginEditBlock();
    }

    ~TDocumentFiller()
    {
        cursor_.endEditBlock();
        target_.setUndoRedoEnabled(undo_);
    }

    TDocumentFiller(const TDocumentFiller&) = delete;
    TDocumentFiller& operator=(const TDocumentFiller&) = delete;

    void Add(const RtfParagraph& paragraph, const RtfDocument& source)
    {
        QTextBlockFormat blockFormat;
        if (paragraph.leftIndentTwips != 0)
            blockFormat.setLeftMargin(paragraph.leftIndentTwips / kTwipsPerPixel);
        if (first_)
            cursor_.setBlockFormat(blockFormat);
        else
            cursor_.insertBlock(blockFormat, QTextCharFormat());
        first_ = false;

        for (const RtfRun& run : paragraph.runs) {
            QTextCharFormat format;
            if (const auto colour = source.colourOf(run.colour))
                format.setForeground(QColor(colour->red, colour->green, colour->blue));
            if (run.bold)
                format.setFontWeight(QFont::Bold);
            if (applyFontSize_ && run.fontHalfPoints > 0)
                format.setFontPointSize(run.fontHalfPoints / 2.0);
            cursor_.insertText(run.text, format);
        }
    }

private:
    QTextDocument& target_;
    QTextCursor cursor_;
    bool undo_;
    bool applyFontSize_;
    bool first_ = true;
};

} // namespace

void ReadRtf(QTextDocument& target, QByteArrayView rtf, bool applyFontSize)
{
    // Straight from the parser into the document: the parsed form of a long log is never held
    // whole beside the document made of it.
    TDocumentFiller filler(target, applyFontSize);
    ParseRtf(rtf, [&filler](RtfParagraph& paragraph, const RtfDocument& sofar) {
        filler.Add(paragraph, sofar);
    });
}

void SetRtfDocument(QTextDocument& target, const RtfDocument& source, bool applyFontSize)
{
    TDocumentFiller filler(target, applyFontSize);
    for (const RtfParagraph& paragraph : source.paragraphs)
        filler.Add(paragraph, source);
}

} // namespace vorn
