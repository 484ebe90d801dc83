#pragma once

#include "platform/ThreadCheck.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <vector>

namespace vorn {

// Image indexes that encode presence.
enum PresenceIcon : int
{
    kPresenceOffline = 8,
    kPresenceOnline = 9,
    kPresenceAway = 10,
    kPresenceDnd = 11,
    kPresenceUnknown = 12,
    kPresenceNewMessage = 13,
};

inline const QByteArray kPlaceUnknown = QByteArrayLiteral("unknown");

struct TRosterEntry
{
    QByteArray name;
    int icon = kPresenceUnknown;
    QByteArray place = kPlaceUnknown;
    QByteArray program;
    QByteArray awayMessage;
    QByteArray dndMessage;

    // Sub-items 0 to 3: place, program, away message, dnd message.
    const QByteArray& SubItem(int i) const;
    QByteArray& SubItem(int i);
};

// The roster: watched users kept sorted by name (NameOrder), as the list view shows them.
// Owned by the window thread.
class TRosterModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles
    {
        ImageIndexRole = Qt::UserRole + 1,
        NameBytesRole
    };

    using QAbstractListModel::QAbstractListModel;

    // Appends an entry in the state "unknown" at its sorted place (after equal names); returns
    // its row.
    int Append(const QByteArray& name);
    // Append for each name, in one insertion when the roster is empty: start-up's roster of a
    // thousand names would otherwise move the list's view a thousand times.
    void AppendAll(const QList<QByteArray>& names);
    void Remove(const QList<int>& rows);
    void Rename(int row, const QByteArray& name); // keeps presence and sub-items; re-sorts
    // The first entry whose name equals name without regard to letter case, or -1.
    int FindEntry(const QByteArray& name) const;
    void ResetEntry(int row);
    void ResetAll();
    void SetPresenceIcon(int row, int icon);
    void SetSubItem(int row, int i, const QByteArray& value);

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

private:
    int SortedRow(const QByteArray& name) const; // upper bound
    void Changed(int row);

    std::vector<TRosterEntry> entries_;
};

// The info tip of an entry: "* " + place, "\n* program: " + program, "\n* away: " + away,
// "\n* dnd: " + dnd, each part only when not empty.
QByteArray UserListInfoTip(const TRosterEntry& e);

} // namespace vorn
