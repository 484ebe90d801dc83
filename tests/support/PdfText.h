#pragma once

#include <QByteArray>
#include <QStringList>

namespace vorn::test {

// The text of a PDF that Qt's PDF engine wrote, a line per text object (BT ... ET), glyphs read
// back through the fonts' ToUnicode maps. Enough for the program's own print-outs, without a
// PDF tool on the machine; not a reader of PDF files in general. Empty when nothing is found.
QStringList PdfTextLines(const QByteArray& pdf);

} // namespace vorn::test
