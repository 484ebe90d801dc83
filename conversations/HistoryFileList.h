#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

namespace vorn {

// One log of the history folder as the browser lists it.
struct THistoryFileEntry
{
    QString shown;    // the user, as shown
    QString fileName; // relative to the folder, '/' between the parts of a long name

    friend bool operator==(const THistoryFileEntry&, const THistoryFileEntry&) = default;
};

// The user a log's file name is the log of, as shown; a file of another program's naming,
// which our mapping would not give, shows as it is.
QString HistoryShownName(const QString& fileName);

// The browser's entries for these log files, in the order listed: by shown name without regard
// to letter case, then with regard to it, then by file name.
QList<THistoryFileEntry> HistoryFileEntries(const QStringList& fileNames);

// The logs of the history folder, as the browser lists them. A snapshot: it changes only when
// rescanned. Owned by the window thread.
class THistoryFileListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles
    {
        FileNameRole = Qt::UserRole + 1
    };
    using QAbstractListModel::QAbstractListModel;

    // Takes the folder; lists nothing until rescanned.
    void SetFolder(const QString& folder) { folder_ = folder; }
    QString Folder() const { return folder_; }
    // Lists the folder's logs again (see HistoryLogFiles); with no folder set, none.
    void Rescan();

    int Count() const { return int(entries_.size()); }
    const THistoryFileEntry& At(int row) const { return entries_[row]; }
    QString PathAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QString folder_;
    QList<THistoryFileEntry> entries_;
};

} // namespace vorn
