#pragma once

#include <QByteArray>
#include <QList>
#include <vector>

namespace vorn {

// The order of names in the roster and the ignore list: the locale's collation with letter case
// respected (lower case before upper case of the same letter, as the desktop sorts words), and
// the bytes themselves where the collation calls two different names equal, so the order is total.
int CompareNames(const QByteArray& a, const QByteArray& b);

// The positions of `names` in that order, equal names in their given order: what a stable sort
// by NameLess gives, with each name's collation key made once instead of at every comparison.
std::vector<qsizetype> NameOrderOf(const QList<QByteArray>& names);

inline bool NameLess(const QByteArray& a, const QByteArray& b)
{
    return CompareNames(a, b) < 0;
}

} // namespace vorn
