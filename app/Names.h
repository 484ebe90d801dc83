#pragma once

#include <QByteArray>

namespace vorn {

// The name with each of [ ] ( ) - . # @ replaced by '_', then lower-cased: names that differ only
// in letter case or in those characters share one chat window and one statistics window.
QByteArray NormalizedName(const QByteArray& name);
QByteArray ChatWindowName(const QByteArray& name);  // "_" + normalised + "ChatForm"
QByteArray StatsWindowName(const QByteArray& name); // "_" + normalised + "StatsForm"

} // namespace vorn
