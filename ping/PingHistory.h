#pragma once

#include "ping/PingStats.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QTime>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

// The ping history: the advice lines until the first Clear, then one line per echo. Pinging
// runs for days at a line a second, so a line is kept as its second of the day and its time,
// eight bytes, and turned into text only when a row is shown or copied.
class TPingHistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TPingHistoryModel(QStringList advice, QObject* parent = nullptr);
    ~TPingHistoryModel() override;

    void SetTimeSeparator(const QString& separator);
    // The advice laid out anew (for a narrow view) while it is all there is; once a figure has
    // come or the advice has been cleared, nothing changes.
    void SetAdvice(QStringList advice);

    void Append(const TPingResult& result, QTime time);
    void Clear(); // the advice goes too, for good

    int Count() const { return rowCount(); }
    QString Text(int row) const;
    // Heap held by the lines, as allocated.
    std::uint64_t MemoryBytes() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct TEntry
    {
        std::int32_t seconds;
        std::int32_t ms; // kLost for "*"
    };
    static_assert(sizeof(TEntry) == 8);
    static constexpr std::int32_t kLost = INT32_MIN;

    const TEntry& Entry(std::size_t line) const;

    QStringList advice_;
    QString timeSeparator_ = QStringLiteral(":");
    // Fixed blocks: appending never moves the lines already there, so a long history never
    // costs a copy of itself.
    std::vector<std::unique_ptr<TEntry[]>> blocks_;
    std::size_t count_ = 0;
};

} // namespace vorn
