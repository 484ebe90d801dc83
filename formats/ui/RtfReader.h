#pragma once

#include "formats/RtfDocument.h"

#include <QByteArrayView>

class QTextDocument;

namespace vorn {

// Twips per pixel of the text document at 96 pixels per inch (1440 twips per inch).
inline constexpr double kTwipsPerPixel = 15.0;

// Replaces the content of a text document with rich text (see ParseRtf): a block per paragraph
// with its left margin, a fragment per run with its colour, weight and, when applyFontSize is set,
// point size. Text whose colour index has no colour (automatic, or beyond the colour table) keeps
// the document's default text colour. The document's undo history is not kept.
void ReadRtf(QTextDocument& target, QByteArrayView rtf, bool applyFontSize = true);
void SetRtfDocument(QTextDocument& target, const TRtfDocument& source, bool applyFontSize = true);

// The paragraphs of source as blocks after the document's last block, or before its first,
// formatted as SetRtfDocument formats them; the blocks already there keep theirs. A document
// made so equals one SetRtfDocument makes of all the paragraphs in order. Every block of the
// target counts, even the one empty block of a cleared document.
void AppendRtfDocument(QTextDocument& target, const TRtfDocument& source,
                       bool applyFontSize = true);
void PrependRtfDocument(QTextDocument& target, const TRtfDocument& source,
                        bool applyFontSize = true);

} // namespace vorn
