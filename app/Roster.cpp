/*
 * Keeps the entries in one vector in name order and announces its changes to Qt's views.
 * Insertions, removals and moves stand between the matching begin and end calls, while changes
 * inside an entry end in Changed. FindEntry turns a name into a row, which holds good only until
 * the next insertion, removal or move. Names that come or go are told by nameAdded and
 * nameRemoved, except in AppendAll's load of an empty roster.
 */
#include "app/Roster.h"

#include "config/NameOrder.h"
#include "config/WireText.h"
#include "platform/Rows.h"
#include "platform/ThreadCheck.h"

#include <algorithm>
#include <utility>

namespace vorn {

// Relies on entries_ being sorted by NameLess. The upper bound is the first entry after name:
// among a, b, b, c a new b gets row 3.
int TRosterModel::SortedRow(const QByteArray& name) const
{
    const auto it = std::upper_bound(
        entries_.begin(), entries_.end(), name,
        [](const QByteArray& n, const TRosterEntry& e) { return NameLess(n, e.name); });
    return int(it - entries_.begin());
}

int TRosterModel::Append(const QByteArray& name)
{
    VORN_ASSERT_WINDOW_THREAD();
    const int row = SortedRow(name);
    // Qt wants the row announced before the vector changes; the signal follows the insertion, so
    // that listeners find the entry in place.
    beginInsertRows({}, row, row);
    TRosterEntry e;
    e.name = name;
    entries_.insert(entries_.begin() + row, std::move(e));
    endInsertRows();
    emit nameAdded(name);
    return row;
}

void TRosterModel::AppendAll(const QList<QByteArray>& names)
{
    VORN_ASSERT_WINDOW_THREAD();
    if (!entries_.empty()) {
        for (const QByteArray& name : names)
            Append(name);
        return;
    }
    // Without this an empty list would announce the rows 0 to -1.
    if (names.isEmpty())
        return;
    // Stable, like Append's place after equal names.
    std::vector<TRosterEntry> sorted(size_t(names.size()));
    // order[i] is the place in names of the i-th sorted name: c, a, b gives 1, 2, 0.
    const std::vector<qsizetype> order = NameOrderOf(names);
    for (size_t i = 0; i < order.size(); ++i)
        sorted[i].name = names[order[i]];
    beginInsertRows({}, 0, int(sorted.size()) - 1);
    entries_ = std::move(sorted);
    endInsertRows();
}

void TRosterModel::Remove(const QList<int>& rows)
{
    VORN_ASSERT_WINDOW_THREAD();
    // The rows are those before any removal, so their order matters: erasing row 1 first would
    // make the old row 3 row 2.
    for (int row : RemovalOrder(rows)) {
        if (row < 0 || row >= Count())
            continue;
        // Copied, because the entry is gone by the time the signal is sent.
        const QByteArray name = entries_[size_t(row)].name;
        beginRemoveRows({}, row, row);
        entries_.erase(entries_.begin() + row);
        endRemoveRows();
        emit nameRemoved(name);
    }
}

void TRosterModel::Rename(int row, const QByteArray& name)
{
    VORN_ASSERT_WINDOW_THREAD();
    if (row < 0 || row >= Count())
        return;
    // The new name is in place before the entry moves, so listeners to the two signals below still
    // find it at its old row.
    const QByteArray old = std::exchange(entries_[size_t(row)].name, name);
    Changed(row);
    if (old != name) {
        emit nameRemoved(old);
        emit nameAdded(name);
    }
    // The others stay sorted, so the entry's new row is the number of them not after it.
    int target = 0;
    // In a, c, e with row 0 renamed to d, only c counts: target is 1, and beginMoveRows gets 2.
    for (int i = 0; i < Count(); ++i) {
        if (i != row && !NameLess(name, entries_[size_t(i)].name))
            ++target;
    }
    if (target == row)
        return;
    // beginMoveRows counts the destination among the rows before the move.
    beginMoveRows({}, row, row, {}, target > row ? target + 1 : target);
    TRosterEntry e = std::move(entries_[size_t(row)]);
    // target was counted without this entry, so after the erase it is the right index as it
    // stands.
    entries_.erase(entries_.begin() + row);
    entries_.insert(entries_.begin() + target, std::move(e));
    endMoveRows();
}

// Scans from the top, so the lowest row wins among equal names; the setters ignore a row of -1.
int TRosterModel::FindEntry(const QByteArray& name) const
{
    VORN_ASSERT_WINDOW_THREAD();
    // Called for every whois reply and whisper: no copy of any name is made.
    for (int i = 0; i < Count(); ++i) {
        if (WireEqualLowered(entries_[size_t(i)].name, name))
            return i;
    }
    return -1;
}

// The name stays, so the order does too; the rest returns to the defaults of a new entry.
void TRosterModel::ResetEntry(int row)
{
    VORN_ASSERT_WINDOW_THREAD();
    if (row < 0 || row >= Count())
        return;
    TRosterEntry& e = entries_[size_t(row)];
    e.presence = TPresence::Unknown;
    e.place = kPlaceUnknown;
    e.program.clear();
    e.awayMessage.clear();
    e.dndMessage.clear();
    Changed(row);
}

void TRosterModel::ResetAll()
{
    VORN_ASSERT_WINDOW_THREAD();
    for (int i = 0; i < Count(); ++i)
        ResetEntry(i);
}

void TRosterModel::SetPresence(int row, TPresence presence)
{
    VORN_ASSERT_WINDOW_THREAD();
    if (row < 0 || row >= Count())
        return;
    entries_[size_t(row)].presence = presence;
    Changed(row);
}

// Must not be given the name field: that would pass by Rename's re-sorting and signals.
void TRosterModel::SetField(int row, QByteArray TRosterEntry::*field, const QByteArray& value)
{
    VORN_ASSERT_WINDOW_THREAD();
    if (row < 0 || row >= Count())
        return;
    entries_[size_t(row)].*field = value;
    Changed(row);
}

void TRosterModel::SetPlace(int row, const QByteArray& place)
{
    SetField(row, &TRosterEntry::place, place);
}

void TRosterModel::SetProgram(int row, const QByteArray& program)
{
    SetField(row, &TRosterEntry::program, program);
}

void TRosterModel::SetAwayMessage(int row, const QByteArray& message)
{
    SetField(row, &TRosterEntry::awayMessage, message);
}

void TRosterModel::SetDndMessage(int row, const QByteArray& message)
{
    SetField(row, &TRosterEntry::dndMessage, message);
}

QList<QByteArray> TRosterModel::Names() const
{
    VORN_ASSERT_WINDOW_THREAD();
    QList<QByteArray> names;
    names.reserve(Count());
    for (const TRosterEntry& e : entries_)
        names.append(e.name);
    return names;
}

// No roles are listed, which tells views that any of them may have changed.
void TRosterModel::Changed(int row)
{
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

// A flat list: a valid parent is an entry, and entries have no children.
int TRosterModel::rowCount(const QModelIndex& parent) const
{
    VORN_ASSERT_WINDOW_THREAD();
    return parent.isValid() ? 0 : Count();
}

QVariant TRosterModel::data(const QModelIndex& index, int role) const
{
    VORN_ASSERT_WINDOW_THREAD();
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TRosterEntry& e = At(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return WireToDisplay(e.name);
    case PresenceRole:
        return int(e.presence);
    case NameBytesRole:
        return e.name;
    default:
        return {};
    }
}

// Rename sends dataChanged itself, even for an unchanged name.
bool TRosterModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    VORN_ASSERT_WINDOW_THREAD();
    if (!index.isValid() || role != Qt::EditRole || index.row() >= Count())
        return false;
    Rename(index.row(), WireFromDisplay(value.toString()));
    return true;
}

Qt::ItemFlags TRosterModel::flags(const QModelIndex& index) const
{
    VORN_ASSERT_WINDOW_THREAD();
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QByteArray UserListInfoTip(const TRosterEntry& e, const QByteArray& presence)
{
    QByteArray tip;
    if (!e.place.isEmpty())
        tip += "* " + e.place;
    if (!e.program.isEmpty())
        tip += "\n* program: " + e.program;
    if (!e.awayMessage.isEmpty())
        tip += "\n* away: " + e.awayMessage;
    if (!e.dndMessage.isEmpty())
        tip += "\n* dnd: " + e.dndMessage;
    // Place "unknown" and presence "online since 14:02" give two lines; presence alone starts with
    // "* " and no line break.
    if (!presence.isEmpty())
        tip += (tip.isEmpty() ? "* " : "\n* ") + presence;
    return tip;
}

} // namespace vorn
