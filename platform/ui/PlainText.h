#pragma once

#include <QString>

namespace vorn {

// Qt guesses rich text in tool tips and labels. Wrapping the escaped text in markup of our own
// makes a name like "<b>x</b>" show as those characters, line breaks kept.
QString PlainTextToolTip(const QString& text);

// A window title reads "[*]" as the place of the modified mark and drops it; doubled, it shows.
QString PlainWindowTitle(const QString& text);

// For a place that guesses markup and cannot be told plain text: the tray icon's tip, which Qt
// shows as a guessed tool tip on some desktops and the desktop itself shows on others. The same
// characters with an invisible word joiner after each '<' and '&', so that no tag or entity can
// begin there and nothing takes the text for markup.
QString UnguessableText(const QString& text);

// The word joiner UnguessableText puts in.
inline constexpr char16_t kWordJoiner = u'\u2060';

} // namespace vorn
