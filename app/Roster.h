#pragma once

#include "platform/ThreadCheck.h"
#include "replies/Presence.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <vector>

namespace vorn {

inline const QByteArray kPlaceUnknown = QByteArrayLiteral("unknown");

struct TRosterEntry
{
    QByteArray name;
    TPresence presence = TPresence::Unknown;
    QByteArray place = kPlaceUnknown;
    QByteArray program;
    QByteArray awayMessage;
    QByteArray dndMessage;
};

// The roster: watched users kept sorted by name (NameOrder), as the list view shows them.
// Owned by the window thread.
class TRosterModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles
    {
        // The list's picture index, which the list's view model answers; the roster itself
        // answers PresenceRole, a TPresence as an int.
        ImageIndexRole = Qt::UserRole + 1,
        NameBytesRole,
        PresenceRole
    };

    using QAbstractListModel::QAbstractListModel;

    // Appends an entry in the state "unknown" at its sorted place (after equal names); returns
    // its row.
    int Append(const QByteArray& name);
    // Append for each name, in one insertion when the roster is empty: start-up's roster of a
    // thousand names would otherwise move the list's view a thousand times.
    void AppendAll(const QList<QByteArray>& names);
    void Remove(const QList<int>& rows);
    void Rename(int row, const QByteArray& name); // keeps presence and details; re-sorts
    // The first entry whose name equals name without regard to letter case, or -1.
    int FindEntry(const QByteArray& name) const;
    void ResetEntry(int row);
    void ResetAll();
    void SetPresence(int row, TPresence presence);
    void SetPlace(int row, const QByteArray& place);
    void SetProgram(int row, const QByteArray& program);
    void SetAwayMessage(int row, const QByteArray& message);
    void SetDndMessage(int row, const QByteArray& message);

    int Count() const
    {
        VORN_ASSERT_WINDOW_THREAD();
        return int(entries_.size());
    }
    const TRosterEntry& At(int row) const
    {
        VORN_ASSERT_WINDOW_THREAD();
        return entries_[size_t(row)];
    }
    QList<QByteArray> Names() const; // display order

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A name joined or left the roster by the person's doing (a rename is both); the start-up
    // load tells nothing.
    void nameAdded(const QByteArray& name);
    void nameRemoved(const QByteArray& name);

private:
    int SortedRow(const QByteArray& name) const; // upper bound
    void Changed(int row);
    void SetField(int row, QByteArray TRosterEntry::*field, const QByteArray& value);

    std::vector<TRosterEntry> entries_;
};

// The info tip of an entry: "* " + place, "\n* program: " + program, "\n* away: " + away,
// "\n* dnd: " + dnd, each part only when not empty; then "\n* " + presence (what the presence log
// tells: "online since 14:02") when that is not empty.
QByteArray UserListInfoTip(const TRosterEntry& e, const QByteArray& presence = {});

} // namespace vorn
