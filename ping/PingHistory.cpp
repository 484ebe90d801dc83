/*
 * Keeps the ping history as a list model whose rows are the advice lines followed by the recorded
 * echoes. Append packs each echo into the last block, and Text finds the entry again and formats
 * it on demand. Row numbers therefore count from the advice, while entry numbers start after it.
 */
#include "ping/PingHistory.h"

#include <utility>

namespace vorn {
namespace {

// 4096 lines to a block. The size must stay a power of two, as the shift and the mask that find an
// entry depend on it.
constexpr int kBlockShift = 12;
constexpr std::size_t kBlockLines = std::size_t(1) << kBlockShift;

} // namespace

TPingHistoryModel::TPingHistoryModel(QStringList advice, QObject* parent)
    : QAbstractListModel(parent), advice_(std::move(advice))
{}

TPingHistoryModel::~TPingHistoryModel() = default;

void TPingHistoryModel::SetAdvice(QStringList advice)
{
    // Clear empties the advice, so the second test is what keeps it from coming back.
    if (count_ > 0 || advice_.isEmpty())
        return;
    beginResetModel();
    advice_ = std::move(advice);
    endResetModel();
}

void TPingHistoryModel::SetTimeSeparator(const QString& separator)
{
    timeSeparator_ = separator;
    // No text is stored, so asking the views to read the echo rows again is enough. The advice
    // rows do not use the separator.
    if (count_ > 0)
        emit dataChanged(index(int(advice_.size())), index(rowCount() - 1));
}

void TPingHistoryModel::Append(const TPingResult& result, QTime time)
{
    // An invalid time is kept as midnight.
    const int seconds = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
    const int row = rowCount();
    beginInsertRows({}, row, row);
    // True when the count is a multiple of 4096, zero included: the last block is full or there is
    // none. The new block is left uninitialised, so nothing at or past count_ may be read.
    if ((count_ & (kBlockLines - 1)) == 0)
        blocks_.push_back(std::make_unique_for_overwrite<TEntry[]>(kBlockLines));
    blocks_.back()[count_ & (kBlockLines - 1)] = TEntry{seconds, result ? *result : kLost};
    ++count_;
    endInsertRows();
}

void TPingHistoryModel::Clear()
{
    beginResetModel();
    advice_.clear();
    blocks_.clear();
    blocks_.shrink_to_fit();
    count_ = 0;
    endResetModel();
}

const TPingHistoryModel::TEntry& TPingHistoryModel::Entry(std::size_t line) const
{
    return blocks_[line >> kBlockShift][line & (kBlockLines - 1)];
}

QString TPingHistoryModel::Text(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (row < advice_.size())
        return advice_[row];
    const TEntry& e = Entry(std::size_t(row - advice_.size()));
    const TPingResult result = e.ms == kLost ? TPingResult() : TPingResult(e.ms);
    return PingHistoryLine(QTime::fromMSecsSinceStartOfDay(e.seconds * 1000), result,
                           timeSeparator_);
}

std::uint64_t TPingHistoryModel::MemoryBytes() const
{
    // A partly filled block counts in full, and the pointer table counts by its capacity. The
    // advice is not included.
    return std::uint64_t(blocks_.size()) * kBlockLines * sizeof(TEntry) +
           std::uint64_t(blocks_.capacity()) * sizeof(blocks_[0]);
}

int TPingHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(advice_.size()) + int(count_);
}

QVariant TPingHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    return Text(index.row());
}

} // namespace vorn
