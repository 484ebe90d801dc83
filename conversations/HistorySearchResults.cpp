/*
 * Serves search results to a table view from a flat list of rows, each a match or a log's read
 * error. Append joins each hit to its log by index and copies the user and file name into the row,
 * so the rows do not need the list of logs afterwards.
 */
#include "conversations/HistorySearchResults.h"

namespace vorn {

void THistorySearchResultsModel::Clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void THistorySearchResultsModel::Append(const QList<THistorySearchLog>& logs,
                                        const QList<THistorySearchHit>& hits)
{
    // Without hits the range would end before it begins: with 5 rows held, 3 hits insert rows 5 to
    // 7, but none would give 5 to 4.
    if (hits.isEmpty())
        return;
    beginInsertRows({}, Count(), Count() + int(hits.size()) - 1);
    for (const THistorySearchHit& hit : hits) {
        // hit.log is not checked, so logs must be the list that the search ran on.
        const THistorySearchLog& log = logs[hit.log];
        rows_.append({log.user, log.fileName, hit.match, hit.error});
    }
    endInsertRows();
}

int THistorySearchResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

int THistorySearchResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant THistorySearchResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TRow& row = At(index.row());
    const bool unread = !row.error.isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case UserColumn:
            return row.user;
        case ConversationColumn:
            return row.match.stamp;
        case LineColumn:
            return unread ? QStringLiteral("Cannot read the log. ") + row.error : row.match.excerpt;
        default:
            return {};
        }
    // The start counts within the excerpt, a leading ellipsis included: a match at character 30 of
    // its line has an excerpt cut at 6 and begins at 25. The column is not looked at here.
    case MatchStartRole:
        return unread ? -1 : int(row.match.excerptAt);
    case MatchLengthRole:
        return unread ? 0 : row.match.at.length;
    default:
        return {};
    }
}

QVariant THistorySearchResultsModel::headerData(int section, Qt::Orientation orientation,
                                                int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case UserColumn:
        return QStringLiteral("User");
    case ConversationColumn:
        return QStringLiteral("Conversation");
    case LineColumn:
        return QStringLiteral("Line");
    default:
        return {};
    }
}

} // namespace vorn
