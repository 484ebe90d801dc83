#pragma once

#include "formats/RtfDocument.h"

#include <QByteArrayView>
#include <QColor>
#include <QTextFormat>
#include <functional>

class QTextCharFormat;
class QTextDocument;

namespace vorn {

// Twips per pixel of the text document at 96 pixels per inch (1440 twips per inch).
inline constexpr double kTwipsPerPixel = 15.0;

// A view may show a text in another colour than its file has (one readable on the view's
// ground); the file's colour then stays in this property of the fragment's format, and is what
// RtfFromTextDocument writes.
inline constexpr int kFileColourProperty = QTextFormat::UserProperty + 1;
// The colour a view shows for a colour of the file.
using TShowColour = std::function<QColor(const QColor& fileColour)>;

// The foreground of text whose file colour is `file`: show(file), remembering `file`; just `file`
// without show.
void SetFileColour(QTextCharFormat& format, const QColor& file, const TShowColour& show);
// The colour the file has for the format's text: the remembered one, else its foreground;
// invalid when the text has no colour of its own.
QColor FileColour(const QTextCharFormat& format);
// Every fragment with a colour of its own in show(its file colour), or in the file colour itself
// without show: after the view's palette changed, or for a copy that goes to paper.
void ShowFileColours(QTextDocument& target, const TShowColour& show);

// Replaces the content of a text document with rich text (see ParseRtf): a block per paragraph
// with its left margin, a fragment per run with its colour (shown as `show` says), weight and,
// when applyFontSize is set, point size. Text whose colour index has no colour (automatic, or
// beyond the colour table) keeps the document's default text colour. The document's undo history
// is not kept.
void ReadRtf(QTextDocument& target, QByteArrayView rtf, bool applyFontSize = true,
             const TShowColour& show = {});
void SetRtfDocument(QTextDocument& target, const TRtfDocument& source, bool applyFontSize = true,
                    const TShowColour& show = {});

// The paragraphs of source as blocks after the document's last block, or before its first,
// formatted as SetRtfDocument formats them; the blocks already there keep theirs. A document
// made so equals one SetRtfDocument makes of all the paragraphs in order. Every block of the
// target counts, even the one empty block of a cleared document.
void AppendRtfDocument(QTextDocument& target, const TRtfDocument& source, bool applyFontSize = true,
                       const TShowColour& show = {});
void PrependRtfDocument(QTextDocument& target, const TRtfDocument& source,
                        bool applyFontSize = true, const TShowColour& show = {});

} // namespace vorn
