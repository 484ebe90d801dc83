#include "conversations/HistoryTail.h"

#include "conversations/HistoryColours.h"
#include "formats/RtfParser.h"

#include <QFile>
#include <QIODevice>
#include <algorithm>

namespace vorn {
namespace {

// The tables of every log we or the program before us wrote sit in its first lines.
constexpr qint64 kHeadBytes = 65536;
// A window's scrollback is not worth more of the window thread: beyond this the end of the
// log gives what it holds of the last whispers.
constexpr qint64 kMostTailBytes = qint64(8) * 1024 * 1024;

bool IsHeader(const QString& text)
{
    static const QString kDashes(15, QLatin1Char('-'));
    return text.size() > 2 * kDashes.size() + 2 && text.startsWith(kDashes + QLatin1Char(' ')) &&
           text.endsWith(QLatin1Char(' ') + kDashes);
}

const TRtfRun* FirstRun(const TRtfParagraph& paragraph)
{
    for (const TRtfRun& run : paragraph.runs) {
        if (!run.text.isEmpty())
            return &run;
    }
    return nullptr;
}

bool IsSpeaker(const TRtfParagraph& paragraph, const QString& text)
{
    const TRtfRun* first = FirstRun(paragraph);
    return paragraph.leftIndentTwips == 0 && first && first->bold &&
           text.endsWith(QLatin1Char(')')) && text.contains(QStringLiteral(" ("));
}

// Where the tables at the start of a log end: after the colour table's closing brace, or the
// font table's when it has none; -1 when head holds neither whole.
qsizetype TablesEnd(const QByteArray& head)
{
    qsizetype end = -1;
    int depth = 0;
    int tableDepth = 0; // the open table's group, 0 outside one
    for (qsizetype i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (c == '\\') {
            ++i; // an escaped brace is text
        } else if (c == '{') {
            ++depth;
            const QByteArrayView rest = QByteArrayView(head).sliced(i + 1);
            if (tableDepth == 0 && (rest.startsWith("\\colortbl") || rest.startsWith("\\fonttbl")))
                tableDepth = depth;
        } else if (c == '}') {
            if (depth == tableDepth) {
                end = i + 1;
                tableDepth = 0;
            }
            if (--depth <= 0)
                break;
        } else if (depth == 1 && tableDepth == 0 && end >= 0 && c != '\r' && c != '\n') {
            break; // the body has begun
        }
    }
    return end;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first paragraph that begins in tail: just after its first \par control word that is
// surely one (not an escaped backslash and "par", whose backslashes could run on before the
// tail), past the blank that delimits it. -1 when there is none.
qsizetype ParagraphStart(QByteArrayView tail)
{
    for (qsizetype i = tail.indexOf("\\par"); i >= 0; i = tail.indexOf("\\par", i + 1)) {
        const qsizetype after = i + 4;
        if (after >= tail.size() || IsLetter(tail[after]))
            continue;
        qsizetype run = 0;
        while (run < i && tail[i - 1 - run] == '\\')
            ++run;
        if (run == i || run % 2 != 0)
            continue;
        return tail[after] == ' ' ? after + 1 : after;
    }
    return -1;
}

bool ReadAt(QIODevice& device, qint64 at, qint64 length, QByteArray& out)
{
    if (!device.seek(at))
        return false;
    out = device.read(length);
    return out.size() == length;
}

int Whispers(const QList<TLoggedEntry>& entries)
{
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.kind == TLoggedEntry::Kind::Whisper;
    }));
}

} // namespace

QList<TLoggedEntry> LoggedEntries(const TRtfDocument& document)
{
    const std::optional<TRtfColour> sent = TRtfColour(HistoryColours().at(HistorySent));
    QList<TLoggedEntry> out;
    std::optional<QString> speaker; // a speaker line waiting for its text
    for (const TRtfParagraph& paragraph : document.paragraphs) {
        const QString text = paragraph.Text();
        if (speaker && paragraph.leftIndentTwips > 0) {
            const TRtfRun* run = FirstRun(paragraph);
            out.append({TLoggedEntry::Kind::Whisper, *speaker, text,
                        run && document.ColourOf(run->colour) == sent});
            speaker.reset();
            continue;
        }
        if (speaker)
            out.append({TLoggedEntry::Kind::Notice, *std::exchange(speaker, std::nullopt), {}});
        if (text.isEmpty() || paragraph.leftIndentTwips > 0)
            continue;
        if (IsHeader(text))
            out.append({TLoggedEntry::Kind::Header, text, {}});
        else if (IsSpeaker(paragraph, text))
            speaker = text;
        else
            out.append({TLoggedEntry::Kind::Notice, text, {}});
    }
    if (speaker)
        out.append({TLoggedEntry::Kind::Notice, *speaker, {}});
    return out;
}

QList<TLoggedEntry> LastWhispers(const QList<TLoggedEntry>& entries, int count)
{
    if (count <= 0)
        return {};
    qsizetype first = -1; // the first whisper shown
    int seen = 0;
    for (qsizetype i = entries.size() - 1; i >= 0 && seen < count; --i) {
        if (entries[i].kind == TLoggedEntry::Kind::Whisper) {
            first = i;
            ++seen;
        }
    }
    if (first < 0)
        return {};
    qsizetype start = first;
    while (start > 0 && entries[start - 1].kind == TLoggedEntry::Kind::Notice)
        --start;
    if (start > 0 && entries[start - 1].kind == TLoggedEntry::Kind::Header)
        --start;
    else
        start = first; // the notices before it belong to the whispers left out
    return entries.sliced(start);
}

QList<TLoggedEntry> ReadLastWhispers(QIODevice& device, int count, qint64 firstChunk)
{
    if (count <= 0 || !device.isReadable() || device.isSequential())
        return {};
    const qint64 size = device.size();
    QByteArray head;
    if (size <= 0 || !ReadAt(device, 0, std::min(size, kHeadBytes), head) ||
        !head.startsWith("{\\rtf"))
        return {};
    const qsizetype tablesEnd = TablesEnd(head);
    if (tablesEnd < 0) // a log torn inside its tables, or not one of ours
        return size == head.size() ? LastWhispers(LoggedEntries(ParseRtf(head)), count)
                                   : QList<TLoggedEntry>();
    const QByteArray tables = head.left(tablesEnd) + "\r\n";

    QByteArray tail;
    qint64 at = size;
    qint64 chunk = std::max<qint64>(firstChunk, 64);
    for (;;) {
        const qint64 from = std::max<qint64>(tablesEnd, at - chunk);
        QByteArray piece;
        if (!ReadAt(device, from, at - from, piece))
            return {};
        tail.prepend(piece);
        at = from;
        chunk *= 2;
        if (at == tablesEnd)
            return LastWhispers(LoggedEntries(ParseRtf(tables + tail)), count);
        const qsizetype start = ParagraphStart(tail);
        if (start < 0) {
            if (tail.size() >= kMostTailBytes)
                return {};
            continue;
        }
        const QList<TLoggedEntry> entries = LoggedEntries(ParseRtf(tables + tail.sliced(start)));
        if (Whispers(entries) > count || tail.size() >= kMostTailBytes)
            return LastWhispers(entries, count);
    }
}

QList<TLoggedEntry> ReadLastWhispers(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return ReadLastWhispers(file, count);
}

} // namespace vorn
