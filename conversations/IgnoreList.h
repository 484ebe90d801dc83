#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <vector>

namespace vorn {

inline const QByteArray kIgnoreSection = QByteArrayLiteral("Ignore");

// Names whose whispers are dropped, kept sorted by name like the roster. May hold a name twice.
// Owned by the window thread.
class TIgnoreListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles
    {
        NameBytesRole = Qt::UserRole + 1
    };
    using QAbstractListModel::QAbstractListModel;

    void Append(const QByteArray& name); // no look for the name first
    void Remove(const QList<int>& rows);
    void Assign(const QList<QByteArray>& names);
    // Whether name equals an entry without regard to letter case (whole names only).
    bool IsIgnored(const QByteArray& name) const;

    int Count() const { return int(names_.size()); }
    const QByteArray& At(int row) const { return names_[size_t(row)]; }
    QList<QByteArray> Names() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<QByteArray> names_;
};

class TIniFile;

// Fills the list from the [Ignore] section, as start-up does.
void LoadIgnoreList(TIgnoreListModel& list, const TIniFile& ini);

} // namespace vorn
