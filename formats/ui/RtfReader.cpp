/*
 * Fills a text document from rich text and keeps a colour of the file apart from the colour shown
 * for it. Reading, setting, appending and prepending all feed their paragraphs, in order, to one
 * filler, whose lifetime is a single edit of the target. Colours are written by SetFileColour and
 * read back by FileColour; ShowFileColours uses that pair to recolour an existing document without
 * losing what the file said.
 */
#include "formats/ui/RtfReader.h"

#include "formats/RtfParser.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <optional>

namespace vorn {

namespace {

// Fills a text document a paragraph at a time: a block per paragraph with its left margin, a
// fragment per run.
enum class TFill
{
    Replace,
    Append,
    Prepend,
};

// Construct it, call Add for each paragraph in order, and let it go out of scope: the destructor
// closes the edit block and restores the undo setting. It holds references to the target and to
// show, so both must outlive it.
class TDocumentFiller
{
public:
    TDocumentFiller(QTextDocument& target, bool applyFontSize, const TShowColour& show,
                    TFill fill = TFill::Replace)
        : target_(target), show_(show), undo_(target.isUndoRedoEnabled()),
          applyFontSize_(applyFontSize)
    {
        // Turning undo off also drops the history the document had.
        target_.setUndoRedoEnabled(false);
        if (fill == TFill::Replace)
            target_.clear();
        cursor_ = QTextCursor(&target_);
        cursor_.beginEditBlock();
        if (fill == TFill::Replace)
            return;
        if (fill == TFill::Append) {
            cursor_.movePosition(QTextCursor::End);
            // The last block belongs to the old content, so the first paragraph must open a block
            // of its own instead of reformatting that one.
            first_ = false;
            return;
        }
        // An empty block before the first, in the first one's formats, which the first paragraph
        // then takes as its own: each block keeps its formats.
        cursor_.insertBlock();
        // insertBlock left the cursor in the old first block. From position 0, paragraphs A and B
        // before an old X go in as A, X and then A, B, X.
        cursor_.setPosition(0);
    }

    ~TDocumentFiller()
    {
        cursor_.endEditBlock();
        target_.setUndoRedoEnabled(undo_);
    }

    // A copy would end the same edit block a second time.
    TDocumentFiller(const TDocumentFiller&) = delete;
    TDocumentFiller& operator=(const TDocumentFiller&) = delete;

    void Add(const TRtfParagraph& paragraph, const TRtfDocument& source)
    {
        QTextBlockFormat blockFormat;
        if (paragraph.leftIndentTwips != 0)
            blockFormat.setLeftMargin(paragraph.leftIndentTwips / kTwipsPerPixel);
        // A document always has at least one block. The first paragraph takes the one under the
        // cursor, or an empty line would stay in front of it.
        if (first_)
            cursor_.setBlockFormat(blockFormat);
        else
            cursor_.insertBlock(blockFormat, QTextCharFormat());
        first_ = false;

        for (const TRtfRun& run : paragraph.runs)
            cursor_.insertText(run.text, CharFormat(run, source));
    }

private:
    // A log uses a handful of formats over and over: made once each, a format is also hashed
    // once by the document.
    const QTextCharFormat& CharFormat(const TRtfRun& run, const TRtfDocument& source)
    {
        const std::optional<TRtfColour> colour = source.ColourOf(run.colour);
        // Zero stands for no size of its own, so runs that differ only in an ignored size share
        // one format.
        const int halfPoints = applyFontSize_ ? std::max(run.fontHalfPoints, 0) : 0;
        // Bits 0 to 23 hold the colour, bit 24 says there is one, bit 25 is bold, and the
        // half-points start at bit 26. Bold red (255, 0, 0) at 12 points is 0x63FF0000. Without
        // bit 24, black text would share its key with text that has no colour.
        quint64 key = quint64(run.bold) << 25 | quint64(halfPoints) << 26;
        if (colour)
            key |=
                1U << 24 | quint64(colour->red) << 16 | quint64(colour->green) << 8 | colour->blue;
        auto it = formats_.find(key);
        if (it == formats_.end()) {
            QTextCharFormat format;
            if (colour)
                SetFileColour(format, QColor(colour->red, colour->green, colour->blue), show_);
            if (run.bold)
                format.setFontWeight(QFont::Bold);
            if (halfPoints > 0)
                format.setFontPointSize(halfPoints / 2.0);
            it = formats_.insert(key, format);
        }
        // The reference points into the hash and holds only until the next insertion, so it is
        // used at once and not kept.
        return *it;
    }

    QHash<quint64, QTextCharFormat> formats_;
    QTextDocument& target_;
    const TShowColour& show_;
    QTextCursor cursor_;
    bool undo_;
    bool applyFontSize_;
    bool first_ = true;
};

} // namespace

// Without show the remembered colour is removed, since FileColour would otherwise prefer an old
// one to the new foreground.
void SetFileColour(QTextCharFormat& format, const QColor& file, const TShowColour& show)
{
    if (!show) {
        format.clearProperty(kFileColourProperty);
        format.setForeground(file);
        return;
    }
    format.setProperty(kFileColourProperty, file);
    format.setForeground(show(file));
}

QColor FileColour(const QTextCharFormat& format)
{
    if (format.hasProperty(kFileColourProperty))
        return format.colorProperty(kFileColourProperty);
    // An unset foreground comes back as a brush without style whose colour is black. Both checks
    // keep such text from passing for black text.
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush)
        return format.foreground().color();
    return {};
}

// Works in two passes: the first finds the ranges to change and their new formats, the second
// applies them in one edit block. No text changes, so the positions gathered stay right.
void ShowFileColours(QTextDocument& target, const TShowColour& show)
{
    // A log uses a handful of formats over and over: each is worked out once, by its index in
    // the document's table of formats (-1: it stays as it is).
    QHash<int, int> formatOf;
    QList<QTextCharFormat> formats;
    const auto changedFormat = [&](const QTextFragment& fragment) {
        const auto found = formatOf.constFind(fragment.charFormatIndex());
        if (found != formatOf.constEnd())
            return *found;
        const QTextCharFormat old = fragment.charFormat();
        int index = -1;
        if (const QColor file = FileColour(old); file.isValid()) {
            QTextCharFormat format = old;
            SetFileColour(format, file, show);
            // A format that already shows the right colour is left alone, so a second call with
            // the same colours edits nothing.
            if (format != old) {
                index = int(formats.size());
                formats.append(format);
            }
        }
        formatOf.insert(fragment.charFormatIndex(), index);
        return index;
    };

    struct TChange
    {
        int from;
        int to;
        int format;
    };
    // Gathered first: setting a format joins fragments, under the iterator's feet.
    QList<TChange> changes;
    for (QTextBlock block = target.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const int format = changedFormat(fragment);
            if (format < 0)
                continue;
            const int from = fragment.position();
            const int to = from + fragment.length();
            // Touching fragments with the same new format become one change: 0 to 5 and 5 to 9
            // make 0 to 9. Ranges never join across blocks, because the block separator takes up a
            // position between them.
            if (!changes.isEmpty() && changes.last().to == from && changes.last().format == format)
                changes.last().to = to;
            else
                changes.append({from, to, format});
        }
    }
    if (changes.isEmpty())
        return;
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    for (const TChange& change : std::as_const(changes)) {
        cursor.setPosition(change.from);
        cursor.setPosition(change.to, QTextCursor::KeepAnchor);
        // This replaces the whole format, which loses nothing because each new format is a copy of
        // the old one with only its colour changed.
        cursor.setCharFormat(formats.at(change.format));
    }
    cursor.endEditBlock();
}

void ReadRtf(QTextDocument& target, QByteArrayView rtf, bool applyFontSize, const TShowColour& show)
{
    // Straight from the parser into the document: the parsed form of a long log is never held
    // whole beside the document made of it.
    TDocumentFiller filler(target, applyFontSize, show);
    // A run's colour is looked up in the document as parsed up to that paragraph.
    ParseRtf(rtf, [&filler](TRtfParagraph& paragraph, const TRtfDocument& sofar) {
        filler.Add(paragraph, sofar);
    });
}

void SetRtfDocument(QTextDocument& target, const TRtfDocument& source, bool applyFontSize,
                    const TShowColour& show)
{
    // A source without paragraphs still clears the target.
    TDocumentFiller filler(target, applyFontSize, show);
    for (const TRtfParagraph& paragraph : source.paragraphs)
        filler.Add(paragraph, source);
}

void AppendRtfDocument(QTextDocument& target, const TRtfDocument& source, bool applyFontSize,
                       const TShowColour& show)
{
    // Leaves before a filler exists, since merely constructing one would drop the undo history.
    if (source.paragraphs.isEmpty())
        return;
    TDocumentFiller filler(target, applyFontSize, show, TFill::Append);
    for (const TRtfParagraph& paragraph : source.paragraphs)
        filler.Add(paragraph, source);
}

void PrependRtfDocument(QTextDocument& target, const TRtfDocument& source, bool applyFontSize,
                        const TShowColour& show)
{
    // Here a filler without paragraphs would also leave its empty block at the top.
    if (source.paragraphs.isEmpty())
        return;
    TDocumentFiller filler(target, applyFontSize, show, TFill::Prepend);
    for (const TRtfParagraph& paragraph : source.paragraphs)
        filler.Add(paragraph, source);
}

} // namespace vorn
