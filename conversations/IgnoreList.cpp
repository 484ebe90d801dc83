/*
 * Keeps the ignored names sorted by NameLess in one vector and shows them to Qt views, one name a
 * row. Loading replaces and sorts the whole list, while later additions go straight to their
 * sorted place. Each change stands between the model's begin and end calls, so that attached views
 * follow it. The check for a whisper's sender reads the same vector but compares lower-cased
 * bytes, not the sort order.
 */
#include "conversations/IgnoreList.h"

#include "config/ListSection.h"
#include "config/NameOrder.h"
#include "config/WireText.h"
#include "platform/Rows.h"

#include <algorithm>

namespace vorn {

void TIgnoreListModel::Append(const QByteArray& name)
{
    // Past any names that sort equal, so a duplicate lands behind the one already there. The
    // search needs names_ sorted.
    const auto it = std::upper_bound(names_.begin(), names_.end(), name, NameLess);
    const int row = int(it - names_.begin());
    beginInsertRows({}, row, row);
    names_.insert(it, name);
    endInsertRows();
}

void TIgnoreListModel::Remove(const QList<int>& rows)
{
    // Each erase shifts the rows behind it, so the order of removal matters.
    for (int row : RemovalOrder(rows)) {
        if (row < 0 || row >= Count())
            continue;
        beginRemoveRows({}, row, row);
        names_.erase(names_.begin() + row);
        endRemoveRows();
    }
}

void TIgnoreListModel::Assign(const QList<QByteArray>& names)
{
    beginResetModel();
    names_.assign(names.begin(), names.end());
    std::stable_sort(names_.begin(), names_.end(), NameLess);
    endResetModel();
}

bool TIgnoreListModel::IsIgnored(const QByteArray& name) const
{
    const QByteArray wanted = WireLowerBytes(name);
    return std::any_of(names_.begin(), names_.end(),
                       [&](const QByteArray& n) { return WireLowerBytes(n) == wanted; });
}

QList<QByteArray> TIgnoreListModel::Names() const
{
    return QList<QByteArray>(names_.begin(), names_.end());
}

int TIgnoreListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant TIgnoreListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    if (role == Qt::DisplayRole)
        return WireToDisplay(At(index.row()));
    if (role == NameBytesRole)
        return At(index.row());
    return {};
}

void LoadIgnoreList(TIgnoreListModel& list, const TIniFile& ini)
{
    list.Assign(ReadListSection(ini, kIgnoreSection));
}

} // namespace vorn
