#pragma once

#include <QString>

namespace vorn {

// Qt guesses rich text in tool tips and labels. Wrapping the escaped text in markup of our own
// makes a name like "<b>x</b>" show as those characters, line breaks kept.
QString PlainTextToolTip(const QString& text);

// A window title reads "[*]" as the place of the modified mark and drops it; doubled, it shows.
QString PlainWindowTitle(const QString& text);

} // namespace vorn
