/*
 * Cuts an RTF history log into blocks of whole lines that can be parsed on their own. The header's
 * end is found first, because it is both the floor of the backward searches and the prefix joined
 * to each slice. Block edges are then found by scanning for marker lines, chunk by chunk, through
 * a reader callback, so the searches work on offsets and do not depend on files. The file reader
 * at the end supplies the bytes and the size for the chain that loads a log's last conversations.
 */
#include "conversations/HistoryBlocks.h"

#include "conversations/HistoryLog.h"
#include "formats/RtfParser.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <memory>
#include <optional>

namespace vorn {
namespace {

constexpr QByteArrayView kConversationMarker = "\\viewkind4";
constexpr QByteArrayView kParagraphMarker = "\\pard";

bool LineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool Letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What begins at `at` in text, a line start.
std::optional<THistoryLineStart> StartAt(QByteArrayView text, qsizetype at)
{
    // Callers check that `at` lies inside text, as sliced requires.
    const QByteArrayView rest = text.sliced(at);
    if (rest.startsWith(kConversationMarker))
        return THistoryLineStart::Conversation;
    // "\pard" itself, not a longer word such as \pardeftab.
    if (rest.startsWith(kParagraphMarker) &&
        (rest.size() == kParagraphMarker.size() || !Letter(rest[kParagraphMarker.size()])))
        return THistoryLineStart::Paragraph;
    return std::nullopt;
}

[[noreturn]] void Fail(const char* what, const QString& path, const QString& reason)
{
    throw EHistoryError(QStringLiteral("%1 \"%2\". %3")
                            .arg(QLatin1String(what), QDir::toNativeSeparators(path), reason),
                        path);
}

} // namespace

QList<THistoryStart> THistoryStartFinder::Feed(QByteArrayView chunk, qint64 offset)
{
    QByteArray text = chunk.toByteArray();
    // The carried bytes follow the chunk in the file, so a marker split across the edge is whole
    // again here. They only complete a match: the loop starts at the chunk's own last byte, so no
    // start is reported twice.
    text += carry_;
    QList<THistoryStart> starts;
    for (qsizetype i = chunk.size() - 1; i >= 0; --i) {
        // In "\r\n\pard" the '\r' is passed over because another break follows it, and the '\n'
        // gives the single start. A break that ends the text starts no line.
        if (!LineBreak(text[i]) || i + 1 >= text.size() || LineBreak(text[i + 1]))
            continue;
        if (const std::optional<THistoryLineStart> kind = StartAt(text, i + 1))
            starts.append(THistoryStart{offset + i + 1, *kind});
    }
    // Enough of this chunk's beginning for a marker that a break at the end of the next (earlier)
    // chunk leads into, and for the letter after "\pard".
    carry_ = text.first(std::min<qsizetype>(text.size(), kConversationMarker.size() + 1));
    return starts;
}

qint64 HistoryHeaderEnd(const THistoryByteReader& read, qint64 size,
                        const THistoryBlockLimits& limits)
{
    // A chunk of 0 or less would keep the loop from advancing.
    const qint64 step = std::max<qint64>(limits.chunk, 1);
    const qint64 overlap = kConversationMarker.size() + 1;
    const qint64 last = std::min(size, limits.most);
    for (qint64 from = 0; from < last; from += step) {
        // With the bytes before it and after it that a start across its edges needs.
        const qint64 begin = std::max<qint64>(0, from - 1);
        const QByteArray head = read(begin, std::min(last, from + step) - begin + overlap);
        for (qsizetype i = from - begin; i < head.size() - 1 && begin + i < from + step; ++i) {
            if (LineBreak(head[i]) && !LineBreak(head[i + 1]) &&
                StartAt(head, i + 1) == THistoryLineStart::Conversation)
                return begin + i + 1;
        }
    }
    // 0 cannot be mistaken for a real result, since a start needs a line break before it and so
    // lies at 1 or later.
    return 0;
}

qint64 EarlierBlockStart(const THistoryByteReader& read, qint64 headerEnd, qint64 end,
                         const THistoryBlockLimits& limits)
{
    THistoryStartFinder finder;
    qint64 fallback = -1; // the latest paragraph start at least `wanted` back
    for (qint64 pos = end; pos > headerEnd;) {
        const qint64 from = std::max(headerEnd, pos - std::max<qint64>(limits.chunk, 1));
        const QByteArray bytes = read(from, pos - from);
        if (bytes.size() != pos - from)
            return headerEnd; // the file shrank under us: the caller reads it anew
        for (const THistoryStart& start : finder.Feed(bytes, from)) {
            const qint64 back = end - start.offset;
            // Nearer starts would make the block too small, so they do not even serve as the
            // fallback.
            if (back < limits.wanted)
                continue;
            // Starts come latest first, so this is the nearest conversation that is far enough
            // back. With wanted 100 and most 1000, one 1200 back loses to a paragraph found 150
            // back, but is taken when no paragraph was found.
            if (start.kind == THistoryLineStart::Conversation)
                return back <= limits.most || fallback < 0 ? start.offset : fallback;
            if (fallback < 0)
                fallback = start.offset;
        }
        pos = from;
        // Any start still unread is at least end - pos back, which is beyond `most`, so no
        // conversation found later could beat the fallback.
        if (fallback >= 0 && end - pos > limits.most)
            return fallback;
    }
    // The break before headerEnd is never fed, so the finder cannot report the first conversation.
    // Here headerEnd stands in for it under the same `most` rule.
    return fallback >= 0 && end - headerEnd > limits.most ? fallback : headerEnd;
}

qint64 LaterBlockEnd(const THistoryByteReader& read, qint64 start, qint64 size,
                     const THistoryBlockLimits& limits)
{
    const qint64 step = std::max<qint64>(limits.chunk, 1);
    qint64 fallback = -1; // the first paragraph start at least `wanted` on
    for (qint64 from = start; from < size; from += step) {
        const qint64 length = std::min(step, size - from);
        // With the bytes after it that a start after its last byte needs.
        const QByteArray bytes = read(from, length + kConversationMarker.size() + 1);
        if (bytes.size() < length)
            return size; // the file shrank under us: the caller reads it anew
        // The extra bytes only complete a marker; breaks among them belong to the next chunk. A
        // start right after this chunk's last byte is still found here, from the break at length -
        // 1.
        for (qsizetype i = 0; i < length && i + 1 < bytes.size(); ++i) {
            if (!LineBreak(bytes[i]) || LineBreak(bytes[i + 1]))
                continue;
            const qint64 at = from + i + 1;
            if (at - start < limits.wanted)
                continue;
            const std::optional<THistoryLineStart> kind = StartAt(bytes, i + 1);
            if (kind == THistoryLineStart::Conversation)
                return at - start <= limits.most || fallback < 0 ? at : fallback;
            if (kind && fallback < 0)
                fallback = at;
        }
        // Later chunks can only hold starts further on than this, all beyond `most`, so the
        // fallback is final.
        if (fallback >= 0 && from + length - start > limits.most)
            return fallback;
    }
    return size;
}

qint64 ConversationStartAt(const THistoryByteReader& read, qint64 headerEnd, qint64 offset,
                           const THistoryBlockLimits& limits)
{
    THistoryStartFinder finder;
    // The bytes from offset on first, so that a conversation beginning right there is found.
    finder.Feed(read(offset, kConversationMarker.size() + 1), offset);
    const qint64 step = std::max<qint64>(limits.chunk, 1);
    for (qint64 pos = offset; pos > headerEnd;) {
        const qint64 from = std::max(headerEnd, pos - step);
        for (const THistoryStart& s : finder.Feed(read(from, pos - from), from)) {
            if (s.kind == THistoryLineStart::Conversation)
                return s.offset;
        }
        pos = from;
    }
    return headerEnd;
}

QByteArray HistoryBlockText(const THistoryByteReader& read, qint64 headerEnd, qint64 start,
                            qint64 end)
{
    if (headerEnd <= 0)
        return read(start, end - start);
    QByteArray text = read(0, headerEnd);
    text += read(start, end - start);
    text += "}";
    return text;
}

THistoryBlock ReadHistoryBlock(const THistoryByteReader& read, qint64 headerEnd, qint64 start,
                               qint64 end)
{
    THistoryBlock block;
    block.start = start;
    block.end = end;
    block.document = ParseRtf(HistoryBlockText(read, headerEnd, start, end));
    return block;
}

THistoryByteReader FileByteReader(const QString& path, qint64& size)
{
    // std::function needs a copyable callable and QFile cannot be copied, so copies of the reader
    // share one file and its position. That is why every read seeks first.
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        Fail("Cannot open file", path, file->errorString());
    size = file->size();
    return [file, path](qint64 offset, qint64 length) {
        if (!file->seek(offset))
            Fail("Cannot read file", path, file->errorString());
        QByteArray bytes = file->read(length);
        // An empty result can mean the end of the file or a failure; only error() tells them
        // apart.
        if (file->error() != QFileDevice::NoError)
            Fail("Cannot read file", path, file->errorString());
        return bytes;
    };
}

THistoryBlock ReadLastConversations(const QString& path, const THistoryBlockLimits& limits)
{
    qint64 size = 0;
    const THistoryByteReader read = FileByteReader(path, size);
    const qint64 headerEnd = HistoryHeaderEnd(read, size, limits);
    // Without a header there is no safe place to cut, so the block is the whole file from 0.
    const qint64 start = headerEnd > 0 ? EarlierBlockStart(read, headerEnd, size, limits) : 0;
    return ReadHistoryBlock(read, headerEnd, start, size);
}

} // namespace vorn
