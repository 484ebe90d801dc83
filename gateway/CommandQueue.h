#pragma once

#include "platform/ThreadCheck.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorn {

enum class CommandKind : int
{
    Control = 0,
    Program = 1,
    Typed = 2
};

inline const QByteArray kControlMarker = QByteArrayLiteral("#VORN: Control Command");

struct TCommandEntry
{
    QByteArray text;
    CommandKind kind = CommandKind::Program;
    // Tells one entry from another with the same text, so the sender removes exactly the entry
    // it handled wherever it stands by then.
    std::uint64_t id = 0;
};

// The ordered queue of lines waiting to be sent; the head (row 0) leaves first. Owned by the
// window thread; workers reach it through Synchronize. The console shows it as CmdQueue.
class TCommandQueue : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void InsertCommand(const QByteArray& text, CommandKind kind);
    void AppendCommand(const QByteArray& text, CommandKind kind);
    void Clear();
    std::optional<TCommandEntry> Head() const;
    // Removes the entry with this id, wherever it stands; false when it is gone already.
    bool RemoveSentCommand(std::uint64_t id);

    int Count() const
    {
        VORN_ASSERT_WINDOW_THREAD();
        return int(entries_.size());
    }
    const TCommandEntry& At(int row) const
    {
        VORN_ASSERT_WINDOW_THREAD();
        return entries_[size_t(row)];
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    // After every insertion, so the send worker can be woken.
    void commandAdded();

private:
    std::vector<TCommandEntry> entries_;
    std::uint64_t nextId_ = 1;
};

} // namespace vorn
