#pragma once

#include "formats/RtfDocument.h"

#include <QByteArrayView>
#include <QString>
#include <functional>

namespace vorn {

// Reads rich text (RTF 1.x) as this program and other Windows programs write it, the Windows
// rich-text control in particular: paragraphs with their left indent, and runs with colour, bold
// and font size. The code page of \'hh and of 8-bit text is that of the current font's character
// set (\fcharset, or \cpg), else the document's \ansicpg, else 1252. Everything else (pictures,
// style sheets, document information, fields' instructions, {\* } groups, unknown words) is
// skipped.
//
// Input that does not begin with "{\rtf" is read as plain Windows-1252 text, a paragraph per line.
// Any other input, however broken, gives a best-effort document: the parser never recurses and
// works in time linear in the input; groups nested deeper than 1000 share the state of the
// deepest one kept, numbers saturate, and a missing closing brace ends the document at the end of
// the input. A \par ends a paragraph, so a document whose last paragraph ends in \par has no
// empty paragraph after it.
TRtfDocument ParseRtf(QByteArrayView rtf);

// ParseRtf a paragraph at a time, for a reader that keeps the text elsewhere: each paragraph goes
// to the sink as it ends, which may move from it, with the document as read so far (its tables,
// which come before the text, and no paragraphs). A long log then never exists twice.
using RtfParagraphSink = std::function<void(TRtfParagraph& paragraph, const TRtfDocument& sofar)>;
void ParseRtf(QByteArrayView rtf, const RtfParagraphSink& sink);

// The text of ParseRtf, paragraphs joined by '\n'.
QString ReadRtfText(QByteArrayView rtf);

} // namespace vorn
