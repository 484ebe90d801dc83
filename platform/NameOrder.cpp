/*
 * Sorts names as the system locale orders words and settles ties by their bytes, so that names the
 * locale holds equal still get a fixed order. CompareNames compares one pair and NameOrderOf sorts
 * a whole list by the same rule.
 */
#include "platform/NameOrder.h"

#include "platform/CodePage.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <algorithm>
#include <numeric>

namespace vorn {

namespace {

QCollator& NameCollator()
{
    // One collator per thread needs no lock and is set up only once there.
    thread_local QCollator collator = [] {
        // The C locale would compare code points ("Bob" before "alice"); the desktop sorts words.
        const QLocale system;
        QCollator c{system.language() == QLocale::C ? QLocale(QLocale::English) : system};
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return collator;
}

int CompareBytes(const QByteArray& a, const QByteArray& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int CompareNames(const QByteArray& a, const QByteArray& b)
{
    const int byLocale = NameCollator().compare(toDisplay(a), toDisplay(b));
    if (byLocale != 0)
        return byLocale;
    return CompareBytes(a, b);
}

std::vector<qsizetype> NameOrderOf(const QList<QByteArray>& names)
{
    // The sort compares a name many times, so its display text and sort key are made once
    // beforehand.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(names.size()));
    for (const QByteArray& name : names)
        keys.push_back(NameCollator().sortKey(toDisplay(name)));
    // Positions are sorted and the names stay put: for b, a the result is 1, 0.
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byLocale = keys[size_t(a)].compare(keys[size_t(b)]);
        if (byLocale != 0)
            return byLocale < 0;
        return CompareBytes(names[a], names[b]) < 0;
    });
    return order;
}

} // namespace vorn
