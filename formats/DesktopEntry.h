#pragma once

#include <QString>

namespace vorn {

// One argument of a desktop entry's Exec key as the line of the file holds it: a literal '%'
// doubled (else it starts a field code); quoted in double quotes, with '"', '`', '$' and '\'
// escaped by a backslash, when it holds a blank or another of the reserved characters; and
// then, as in every string value, each backslash doubled and a line break, tab or carriage
// return written as \n, \t, \r.
QString DesktopExecArgument(const QString& argument);

} // namespace vorn
