#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorn {

enum class TConsoleColour : std::uint8_t
{
    Black,
    Green,
    Maroon,
    Navy,
    Grey,
    Purple
};
// Every colour a line can have.
inline constexpr TConsoleColour kConsoleColours[] = {
    TConsoleColour::Black, TConsoleColour::Green, TConsoleColour::Maroon,
    TConsoleColour::Navy,  TConsoleColour::Grey,  TConsoleColour::Purple,
};

// The colour of a received line in the console, chosen by how the line begins.
TConsoleColour ConsoleColour(QByteArrayView line);

// 0xRRGGBB, for the view to turn into a colour.
std::uint32_t ConsoleRgb(TConsoleColour colour);

// "[hh:nn:ss] " for a time of day given in seconds since midnight.
QString ConsoleTimeStamp(int secondsSinceMidnight);

// Every line received from the gateway since the program started, never trimmed. A tray program
// runs for weeks, so a line costs its bytes plus 16 bytes of index, and nothing is turned into
// text until a row is shown.
class TConsoleLogModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        ColourRole = Qt::UserRole + 1, // int 0xRRGGBB
        LineRole,                      // QByteArray, the line's bytes as received
        TextRole                       // QString, the whole row however long the line
    };
    using TClock = std::function<QTime()>;

    // Display rows show at most this many bytes of a line: no view is that wide, and laying out
    // a line of a megabyte would stall every repaint. Copying gives the whole line.
    static constexpr int kDisplayBytes = 4096;

    explicit TConsoleLogModel(QObject* parent = nullptr);
    ~TConsoleLogModel() override;

    void SetClock(TClock clock); // QTime::currentTime unless a test sets another
    void Append(const QByteArray& line);
    void Append(QByteArrayView line, QTime time);

    int Count() const { return int(count_); }
    // Stays valid as long as the model: the arena's chunks never move.
    QByteArrayView Line(int row) const;
    int Seconds(int row) const;
    TConsoleColour Colour(int row) const;
    QString Text(int row) const; // the time stamp and the whole line

    std::uint64_t TextBytes() const { return textBytes_; }
    // Heap held by the log: the arena's chunks and the index, as allocated.
    std::uint64_t MemoryBytes() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct TEntry
    {
        std::uint32_t chunk;
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t stamp; // seconds since midnight in the low 24 bits, the colour above
    };
    static_assert(sizeof(TEntry) == 16);

    struct TChunk
    {
        std::unique_ptr<char[]> bytes;
        std::uint32_t capacity;
    };

    const TEntry& Entry(int row) const;
    TEntry Store(QByteArrayView line);

    TClock clock_;
    // Lines never span chunks, so a line is one contiguous view; a line longer than a chunk
    // gets one of its own size.
    std::vector<TChunk> chunks_;
    std::uint32_t chunkUsed_ = 0; // of the last chunk
    // Fixed blocks of entries: appending never moves the entries already there.
    std::vector<std::unique_ptr<TEntry[]>> blocks_;
    std::size_t count_ = 0;
    std::uint64_t textBytes_ = 0;
};

} // namespace vorn
