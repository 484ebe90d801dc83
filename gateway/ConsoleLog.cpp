/*
 * Keeps the received lines in memory and serves them to views as a list model. Append copies a
 * line's bytes into the last chunk and writes an entry with their place, the time and the colour
 * into the last block; count_ is both the number of rows and the index of the next one. Reading
 * goes the other way: the row number finds the entry, the entry finds the bytes, and a string is
 * built only on request. Nothing here takes a lock, so calls from different threads must not
 * overlap.
 */
#include "gateway/ConsoleLog.h"

#include "config/WireText.h"

#include <algorithm>
#include <cstring>

namespace vorn {
namespace {

constexpr std::uint32_t kChunkBytes = 256 * 1024;
constexpr int kBlockShift = 12;
constexpr std::size_t kBlockEntries = std::size_t(1) << kBlockShift;
// A day's last second, 86399, fits in 17 bits, so the time never reaches the colour in the top 8.
constexpr std::uint32_t kSecondsMask = 0xFFFFFF;

struct TColourRule
{
    QByteArrayView prefix;
    TConsoleColour colour;
};

// The first rule that fits decides, so "1004 WHISPER" is navy although it begins with "100".
constexpr TColourRule kColourRules[] = {
    {"1018 INFO", TConsoleColour::Green},   {"1019 ERROR", TConsoleColour::Maroon},
    {"1004 WHISPER", TConsoleColour::Navy}, {"1010 WHISPER", TConsoleColour::Navy},
    {"2000 NULL", TConsoleColour::Grey},    {"100", TConsoleColour::Grey},
    {"2010 NAME", TConsoleColour::Purple},
};

void AppendTwoDigits(QString& s, int n)
{
    // n must lie in 0 to 99; a larger one would give a character past '9'.
    s += QLatin1Char(char('0' + n / 10));
    s += QLatin1Char(char('0' + n % 10));
}

} // namespace

TConsoleColour ConsoleColour(QByteArrayView line)
{
    for (const TColourRule& rule : kColourRules)
        if (line.startsWith(rule.prefix))
            return rule.colour;
    return TConsoleColour::Black;
}

std::uint32_t ConsoleRgb(TConsoleColour colour)
{
    switch (colour) {
    case TConsoleColour::Black:
        return 0x000000;
    case TConsoleColour::Green:
        return 0x008000;
    case TConsoleColour::Maroon:
        return 0x800000;
    case TConsoleColour::Navy:
        return 0x000080;
    case TConsoleColour::Grey:
        return 0x808080;
    case TConsoleColour::Purple:
        return 0x800080;
    }
    return 0x000000;
}

QString ConsoleTimeStamp(int secondsSinceMidnight)
{
    // The clamp keeps the hour to two digits. 3725 gives 1, 62 % 60 = 2 and 5: "[01:02:05] ", the
    // 11 characters reserved.
    const int s = std::clamp(secondsSinceMidnight, 0, 24 * 3600 - 1);
    QString stamp;
    stamp.reserve(11);
    stamp += QLatin1Char('[');
    AppendTwoDigits(stamp, s / 3600);
    stamp += QLatin1Char(':');
    AppendTwoDigits(stamp, s / 60 % 60);
    stamp += QLatin1Char(':');
    AppendTwoDigits(stamp, s % 60);
    stamp += QLatin1String("] ");
    return stamp;
}

TConsoleLogModel::TConsoleLogModel(QObject* parent)
    : QAbstractListModel(parent), clock_([] { return QTime::currentTime(); })
{}

TConsoleLogModel::~TConsoleLogModel() = default;

void TConsoleLogModel::SetClock(TClock clock)
{
    clock_ = std::move(clock);
}

void TConsoleLogModel::Append(const QByteArray& line)
{
    Append(line, clock_());
}

void TConsoleLogModel::Append(QByteArrayView line, QTime time)
{
    const int seconds = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
    TEntry entry = Store(line);
    // Navy is 3, so a navy line at 3725 seconds (0xE8D) is stored as 0x03000E8D.
    entry.stamp = std::uint32_t(seconds) | std::uint32_t(ConsoleColour(line)) << 24;

    const int row = Count();
    beginInsertRows({}, row, row);
    // True at each multiple of 4096: rows 0 to 4095 fill the first block and row 4096 opens the
    // second.
    if ((count_ & (kBlockEntries - 1)) == 0)
        blocks_.push_back(std::make_unique_for_overwrite<TEntry[]>(kBlockEntries));
    blocks_.back()[count_ & (kBlockEntries - 1)] = entry;
    // Counted before endInsertRows, so that a view asking for rowCount on its signal finds the new
    // row.
    ++count_;
    textBytes_ += std::uint64_t(line.size());
    endInsertRows();
}

TConsoleLogModel::TEntry TConsoleLogModel::Store(QByteArrayView line)
{
    const auto length = std::uint32_t(line.size());
    // An empty line takes no arena space. Its chunk number means nothing, as there may be no chunk
    // yet, so Line must test the length first.
    if (length == 0)
        return {0, 0, 0, 0};
    // What is left of a chunk too full for the line stays unused: with 262100 of 262144 bytes
    // taken, a line of 100 opens a new chunk. A line longer than a chunk fills its own exactly, so
    // the next non-empty one opens another.
    if (chunks_.empty() || chunks_.back().capacity - chunkUsed_ < length) {
        const std::uint32_t capacity = std::max(kChunkBytes, length);
        chunks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity});
        chunkUsed_ = 0;
    }
    std::memcpy(chunks_.back().bytes.get() + chunkUsed_, line.data(), length);
    const TEntry entry{std::uint32_t(chunks_.size() - 1), chunkUsed_, length, 0};
    chunkUsed_ += length;
    return entry;
}

const TConsoleLogModel::TEntry& TConsoleLogModel::Entry(int row) const
{
    const auto r = std::size_t(row);
    // Row 5000 is entry 904 of block 1. The row is not checked here; callers must pass 0 to
    // Count() - 1.
    return blocks_[r >> kBlockShift][r & (kBlockEntries - 1)];
}

QByteArrayView TConsoleLogModel::Line(int row) const
{
    const TEntry& e = Entry(row);
    if (e.length == 0)
        return {};
    return {chunks_[e.chunk].bytes.get() + e.offset, qsizetype(e.length)};
}

int TConsoleLogModel::Seconds(int row) const
{
    return int(Entry(row).stamp & kSecondsMask);
}

TConsoleColour TConsoleLogModel::Colour(int row) const
{
    return TConsoleColour(Entry(row).stamp >> 24);
}

QString TConsoleLogModel::Text(int row) const
{
    return ConsoleTimeStamp(Seconds(row)) + WireToDisplay(Line(row));
}

std::uint64_t TConsoleLogModel::MemoryBytes() const
{
    std::uint64_t bytes = 0;
    // Counts whole capacities, so unused chunk ends are included.
    for (const TChunk& c : chunks_)
        bytes += c.capacity;
    bytes += std::uint64_t(chunks_.capacity()) * sizeof(TChunk);
    bytes += std::uint64_t(blocks_.size()) * kBlockEntries * sizeof(TEntry);
    bytes += std::uint64_t(blocks_.capacity()) * sizeof(blocks_[0]);
    return bytes;
}

int TConsoleLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant TConsoleLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: {
        const QByteArrayView line = Line(row);
        if (line.size() <= kDisplayBytes)
            return Text(row);
        return ConsoleTimeStamp(Seconds(row)) +
               WireToDisplay(line.first(WireCharacterBoundary(line, kDisplayBytes))) +
               QChar(0x2026);
    }
    case TextRole:
        return Text(row);
    case LineRole:
        return Line(row).toByteArray();
    case ColourRole:
        return int(ConsoleRgb(Colour(row)));
    default:
        return {};
    }
}

} // namespace vorn
