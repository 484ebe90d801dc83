#pragma once

#include "formats/RtfDocument.h"

#include <QByteArray>

class QTextDocument;

namespace vorn {

// A text document as rich text paragraphs, to be written by WriteRtf. The colour table starts as
// `colours`; a colour outside it is appended to it, so a document in those colours keeps exactly
// that table. A fragment's colour is its file colour (FileColour), not the one shown in its place.
// Text with no colour of its own takes index 0
// (automatic). The font and its size are the document's default font; a point size of a fragment
// becomes that run's size. The paragraphs are the blocks from firstBlock on.
TRtfDocument RtfFromTextDocument(const QTextDocument& source, const QList<TRtfColour>& colours,
                                 int firstBlock = 0);

// WriteRtf(RtfFromTextDocument(source, colours)).
QByteArray WriteRtf(const QTextDocument& source, const QList<TRtfColour>& colours);

} // namespace vorn
