#pragma once

#include "formats/RtfDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>

namespace vorn {

// A history log read in blocks of whole conversations, from its end.
//
// AddConversation leaves a log as its first conversation's font and colour tables (the header:
// the log's first two lines, which serve every conversation after them), then the bodies one
// after another. Every body begins with a line "\viewkind4..." (WriteRtfBody), and every line of
// a body is one paragraph beginning "\pard", so a line that begins "\viewkind4" is where a
// conversation begins and a line that begins "\pard" where a paragraph does. Each body sets its
// formatting from scratch, so the header, a run of whole lines from such a start and a closing
// brace read as those lines read within the whole log.

// Bytes of the log from offset, at most size of them (fewer at its end).
using THistoryByteReader = std::function<QByteArray(qint64 offset, qint64 size)>;

struct THistoryBlockLimits
{
    qint64 chunk = qint64{64} * 1024; // read backward this much at a time
    // A block holds whole conversations of at least this much...
    qint64 wanted = qint64{256} * 1024;
    // ...unless it would grow beyond this: a conversation longer than that is cut at a paragraph
    // (a line that begins "\pard"), so that no block is much longer than `most`.
    qint64 most = qint64{4} * 1024 * 1024;
};

// What starts on a line, for the backward scan.
enum class THistoryLineStart
{
    Conversation,
    Paragraph,
};

struct THistoryStart
{
    qint64 offset = 0;
    THistoryLineStart kind = THistoryLineStart::Conversation;
    friend bool operator==(const THistoryStart&, const THistoryStart&) = default;
};

// Finds conversation and paragraph starts in a log fed backward: each Feed is given the bytes
// just before those fed so far. A start marker split between two chunks is found all the same.
class THistoryStartFinder
{
public:
    // The starts in the line breaks of chunk (which begins at file offset `offset`), latest first.
    QList<THistoryStart> Feed(QByteArrayView chunk, qint64 offset);

private:
    QByteArray carry_; // the first bytes of the chunk fed last
};

// Where the header ends: the first conversation start within the first `most` bytes of the log,
// or 0 when there is none (a file of another writer's, read as one block).
qint64 HistoryHeaderEnd(const THistoryByteReader& read, qint64 size,
                        const THistoryBlockLimits& limits = {});

// Where the block that ends at `end` begins (headerEnd <= result < end, for end > headerEnd):
// the latest conversation start at least `wanted` before end; if that is more than `most` back
// (or there is none), the latest paragraph start at least `wanted` back; with neither, headerEnd.
// A log of one conversation shorter than `wanted` is one block.
qint64 EarlierBlockStart(const THistoryByteReader& read, qint64 headerEnd, qint64 end,
                         const THistoryBlockLimits& limits = {});

// Where the block that begins at `start` ends (start < result <= size, for start < size): the
// first conversation start at least `wanted` after start; if that is more than `most` on (or
// there is none), the first paragraph start at least `wanted` on; with neither, size. The mirror
// of EarlierBlockStart, for reading on toward the end from a place in the middle of a log.
qint64 LaterBlockEnd(const THistoryByteReader& read, qint64 start, qint64 size,
                     const THistoryBlockLimits& limits = {});

// The conversation that holds the byte at `offset`: the latest conversation start at or before
// it, or headerEnd when there is none.
qint64 ConversationStartAt(const THistoryByteReader& read, qint64 headerEnd, qint64 offset,
                           const THistoryBlockLimits& limits = {});

// Bytes [start, end) of a log as a document of their own: the header before them and a closing
// brace after. With no header (headerEnd 0) the bytes as they are.
QByteArray HistoryBlockText(const THistoryByteReader& read, qint64 headerEnd, qint64 start,
                            qint64 end);

// A parsed block of a log.
struct THistoryBlock
{
    qint64 start = 0;
    qint64 end = 0;
    TRtfDocument document;
};

// Bytes [start, end) of a log, parsed as HistoryBlockText has them.
THistoryBlock ReadHistoryBlock(const THistoryByteReader& read, qint64 headerEnd, qint64 start,
                               qint64 end);

// The last conversations of the log at path, at least limits.wanted bytes of them when the log
// has that many (fewer only where a conversation is longer than limits.most), parsed: what a view
// of the log's end shows first. Throws EHistoryError when the file cannot be read.
THistoryBlock ReadLastConversations(const QString& path, const THistoryBlockLimits& limits = {});

// A reader over the file at path, opened once; it throws EHistoryError when the file cannot be
// opened or read. size is set to the file's size when it is opened.
THistoryByteReader FileByteReader(const QString& path, qint64& size);

} // namespace vorn
