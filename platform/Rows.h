#pragma once

#include <QList>
#include <algorithm>
#include <functional>

namespace vorn {

// Rows to remove one by one from a list model: each once, from the last, so earlier removals
// never shift the rows still to go.
inline QList<int> RemovalOrder(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace vorn
