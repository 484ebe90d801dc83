#pragma once

#include <QStringList>
#include <functional>

namespace vorn {

// Lines for a view that cannot wrap, fitted to its width. A line whose text fits (blanks at its
// end left out of the measure) stays as it is; a longer one is broken at blanks into as many
// lines as it needs, each holding as many words as fit, a word wider than the width alone on
// its line. The breaking blank ends the line before it, so that the lines read back as the text.
// advance gives a text's width in the units of width.
QStringList WrapLines(const QStringList& lines, int width,
                      const std::function<int(const QString&)>& advance);

} // namespace vorn
