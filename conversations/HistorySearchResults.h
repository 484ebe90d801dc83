#pragma once

#include "conversations/HistorySearchThread.h"

#include <QAbstractTableModel>
#include <QList>

namespace vorn {

// The results of a search of all logs, as listed: a row per match (user, the conversation's
// stamp, the line with the match) or per log that could not be read. Owned by the window thread.
class THistorySearchResultsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        UserColumn,
        ConversationColumn,
        LineColumn,
        ColumnCount
    };
    enum Roles
    {
        MatchStartRole = Qt::UserRole + 1, // in the line column's text; -1 for a log not read
        MatchLengthRole,
    };
    struct TRow
    {
        QString user;
        QString fileName;
        THistoryMatch match;
        QString error; // the log could not be read
    };

    using QAbstractTableModel::QAbstractTableModel;

    void Clear();
    void Append(const QList<THistorySearchLog>& logs, const QList<THistorySearchHit>& hits);
    int Count() const { return int(rows_.size()); }
    const TRow& At(int row) const { return rows_[row]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<TRow> rows_;
};

} // namespace vorn
