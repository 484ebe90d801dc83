#include "conversations/HistoryFileList.h"

#include "config/WireText.h"
#include "conversations/HistoryLog.h"

#include <algorithm>
#include <optional>

namespace vorn {

QString HistoryShownName(const QString& fileName)
{
    const std::optional<QByteArray> user = HistoryUserName(fileName);
    // The file's name spells the user's bytes as Windows-1252 letters, whatever the encoding;
    // the list shows the user as every other window does.
    return user ? WireToDisplay(*user) : fileName;
}

QList<THistoryFileEntry> HistoryFileEntries(const QStringList& fileNames)
{
    QList<THistoryFileEntry> entries;
    entries.reserve(fileNames.size());
    for (const QString& file : fileNames)
        entries.append({HistoryShownName(file), file});
    // Two files can show as one name (one of ours and one of another program's naming); the
    // file name keeps their order from depending on the folder's.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (const int c = a.shown.compare(b.shown, Qt::CaseInsensitive); c != 0)
            return c < 0;
        if (a.shown != b.shown)
            return a.shown < b.shown;
        return a.fileName < b.fileName;
    });
    return entries;
}

void THistoryFileListModel::Rescan()
{
    beginResetModel();
    // An empty folder is no folder: QDir would take it for the working directory.
    entries_ = folder_.isEmpty() ? QList<THistoryFileEntry>()
                                 : HistoryFileEntries(HistoryLogFiles(folder_));
    endResetModel();
}

QString THistoryFileListModel::PathAt(int row) const
{
    return folder_ + QLatin1Char('/') + At(row).fileName;
}

int THistoryFileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant THistoryFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    if (role == Qt::DisplayRole)
        return At(index.row()).shown;
    if (role == FileNameRole)
        return At(index.row()).fileName;
    return {};
}

} // namespace vorn
