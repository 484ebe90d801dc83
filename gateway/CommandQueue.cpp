/*
 * Keeps waiting commands in order and shows them as a flat list model, where row and position in
 * entries_ are the same. The front entry is the one Head offers; it stays in the queue until
 * RemoveSentCommand is called with its id. Each change is wrapped in the model's begin and end
 * calls, so views stay in step, and the methods here expect the window thread.
 */
#include "gateway/CommandQueue.h"

#include "config/WireText.h"
#include "platform/ThreadCheck.h"

#include <algorithm>

namespace vorn {

// Puts the command ahead of those waiting, so it becomes the new Head.
void TCommandQueue::InsertCommand(const QByteArray& text, CommandKind kind)
{
    VORN_ASSERT_WINDOW_THREAD();
    beginInsertRows({}, 0, 0);
    entries_.insert(entries_.begin(), TCommandEntry{text, kind, nextId_++});
    endInsertRows();
    // Sent after endInsertRows, so a listener already finds the entry in the model.
    emit commandAdded();
}

void TCommandQueue::AppendCommand(const QByteArray& text, CommandKind kind)
{
    VORN_ASSERT_WINDOW_THREAD();
    const int row = Count();
    beginInsertRows({}, row, row);
    entries_.push_back(TCommandEntry{text, kind, nextId_++});
    endInsertRows();
    emit commandAdded();
}

void TCommandQueue::Clear()
{
    VORN_ASSERT_WINDOW_THREAD();
    if (entries_.empty())
        return;
    beginResetModel();
    entries_.clear();
    endResetModel();
}

// Returns a copy, which stays usable after the queue changes.
std::optional<TCommandEntry> TCommandQueue::Head() const
{
    VORN_ASSERT_WINDOW_THREAD();
    if (entries_.empty())
        return std::nullopt;
    return entries_.front();
}

// Looks for the id, not the front: if Head gave id 4 and InsertCommand then added id 5, id 4 is at
// row 1. False means the entry is gone, for instance after Clear.
bool TCommandQueue::RemoveSentCommand(std::uint64_t id)
{
    VORN_ASSERT_WINDOW_THREAD();
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [id](const TCommandEntry& e) { return e.id == id; });
    if (it == entries_.end())
        return false;
    const int row = int(it - entries_.begin());
    beginRemoveRows({}, row, row);
    entries_.erase(it);
    endRemoveRows();
    return true;
}

int TCommandQueue::rowCount(const QModelIndex& parent) const
{
    VORN_ASSERT_WINDOW_THREAD();
    // Entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : Count();
}

QVariant TCommandQueue::data(const QModelIndex& index, int role) const
{
    VORN_ASSERT_WINDOW_THREAD();
    if (!index.isValid() || index.row() >= Count())
        return {};
    if (role == Qt::DisplayRole)
        return WireToDisplay(At(index.row()).text);
    return {};
}

} // namespace vorn
