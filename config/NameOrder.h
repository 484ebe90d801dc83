#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QLocale>
#include <optional>
#include <vector>

namespace vorn {

// The order of names in the roster and the ignore list: the locale's collation with letter case
// respected (lower case before upper case of the same letter, as the desktop sorts words), and
// the bytes themselves where the collation calls two different names equal, so the order is total.
int CompareNames(const QByteArray& a, const QByteArray& b);

// The positions of `names` in that order, equal names in their given order: what a stable sort
// by NameLess gives, with each name's collation key made once instead of at every comparison.
std::vector<qsizetype> NameOrderOf(const QList<QByteArray>& names);

// Names of ASCII alone compare without the collation library where the locale orders ASCII as
// the root collation does (most do): the first level of each character in turn, then the case.
// The locale's result, as its collation would give it; none where the locale or a name does not
// allow it.
std::optional<int> CompareAsciiAsRoot(const QLocale& locale, QByteArrayView a, QByteArrayView b);

inline bool NameLess(const QByteArray& a, const QByteArray& b)
{
    return CompareNames(a, b) < 0;
}

} // namespace vorn
