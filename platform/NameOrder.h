#pragma once

#include <QByteArray>

namespace vorn {

// The order of names in the roster and the ignore list: the locale's collation with letter case
// respected (lower case before upper case of the same letter, as the desktop sorts words), and
// the bytes themselves where the collation calls two different names equal, so the order is total.
int CompareNames(const QByteArray& a, const QByteArray& b);

inline bool NameLess(const QByteArray& a, const QByteArray& b)
{
    return CompareNames(a, b) < 0;
}

} // namespace vorn
