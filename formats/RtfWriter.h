#pragma once

#include "formats/RtfDocument.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vorn {

// Writes a document in the line structure of the history logs, every line ended by CR LF:
//   line 1       the opening and the whole font table (the one font \f0);
//   line 2       the whole colour table, as the document gives it;
//   lines 3..n-1 the body, one line per paragraph; each line sets paragraph and character
//                formatting from scratch (\pard, \plain), so that a body stays right when it is
//                appended after another;
//   line n       "}" alone.
// Every paragraph ends in \par. The output is 7-bit: \ { } are escaped, characters of
// Windows-1252 become \'hh (declared by \ansicpg1252 and a \fcharset0 font, so that every reader
// agrees on the code page), the others \uN with a '?' fallback under \uc1, N signed 16-bit, and a
// character beyond the BMP the two \uN of its surrogates. Tab is \tab; CR, LF and the line and
// paragraph separators are \line, so a line of the file never breaks inside a paragraph.
QByteArray WriteRtf(const TRtfDocument& document);

// Lines 3 to n-1 of WriteRtf alone.
QByteArray WriteRtfBody(const TRtfDocument& document);

// The pieces of WriteRtf, for a document written a part at a time: lines 1 and 2; the body's
// opening words; the paragraphs' lines (nothing for none); the closing line. For a document with
// paragraphs, WriteRtf is their concatenation.
QByteArray WriteRtfHeader(const TRtfDocument& document);
QByteArray WriteRtfBodyOpening();
QByteArray WriteRtfParagraphs(const TRtfDocument& document);
QByteArray WriteRtfClosing();

// The history log with a conversation's document appended: the log's lines without its last one
// (the closing brace), the line "\par ", then the conversation's lines without its first two (the
// font and colour tables, which the log's own serve for all its conversations). Lines split at
// CR LF, CR or LF, with no empty line after a final break; each line of the result ends in CR LF.
// The conversation's \'hh are Windows-1252, as WriteRtf writes them. A log whose header reads
// them otherwise (another \ansicpg, or font \f0 in another character set, as other programs
// write their logs) would show other letters, so there the conversation's lines have every \'hh
// as its \uN instead; a log in 1252 gets them as they are.
QByteArray AppendRtfConversation(QByteArrayView history, QByteArrayView conversation);

} // namespace vorn
