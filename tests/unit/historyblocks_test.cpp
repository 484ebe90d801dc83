/*
 * Checks that a long RTF conversation log can be read in blocks, from its end or from the middle,
 * with the same result as parsing it whole. Logs are built in memory with the real writer, then
 * some are torn, spoiled or given another ending. A deliberately simple search finds all the line
 * starts and serves as the reference for the chunked search. Blocks are then cut backward and
 * forward, and their paragraphs, joined in order, must equal those of the whole log. The last test
 * reads a real file on disk.
 */
#include "conversations/HistoryBlocks.h"
#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "formats/RtfParser.h"
#include "formats/RtfWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A conversation as a chat window writes it: the dated header, an empty paragraph, then
// `entries` whispers, the speaker's line and the indented text.
QByteArray Conversation(int n, int entries)
{
    // The day comes from the conversation's number, so each one can be recognised in the log:
    // number 5 gives 1 + 5 % 28 = 6, hence "2004-02-06", which the last test looks for.
    const QString stamp =
        QStringLiteral("2004-02-%1 12:00").arg(1 + n % 28, 2, 10, QLatin1Char('0'));
    TRtfDocument doc = HistoryDocument();
    doc.paragraphs = {
        {{{QStringLiteral("---------------"), HistoryReceived, false, 0},
          {QStringLiteral(" ") + stamp + QStringLiteral(" "), HistorySent, false, 0},
          {QStringLiteral("---------------"), HistoryReceived, false, 0}},
         0},
        {{}, 0},
    };
    for (int e = 0; e < entries; ++e) {
        doc.paragraphs.append({{{QStringLiteral("amy (%1)").arg(e), HistorySpeaker, true, 0}}, 0});
        // The text holds a marker's name, braces, a backslash and a letter outside code page 1252.
        // Written properly they are escaped, so none of them may be taken for the start of a
        // conversation or change the structure.
        doc.paragraphs.append(
            {{{QStringLiteral("caf\u00e9 \u0142 \\viewkind4 {x} #%1.%2").arg(n).arg(e),
               e % 2 ? HistorySent : HistoryReceived, false, 0}},
             160});
    }
    return WriteRtf(doc);
}

// Conversations appended one after another as AddConversation appends them.
QByteArray Log(const QList<int>& entries)
{
    QByteArray log;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray next = Conversation(int(i), entries[i]);
        // Only the first conversation is used as a complete document. For later ones the old end
        // has to be closed first, so that the new conversation begins on a line of its own.
        log = log.isEmpty() ? next : AppendRtfConversation(CloseLastLine(log), next);
    }
    return log;
}

THistoryByteReader Reader(const QByteArray& log)
{
    // The lambda holds its own copy of the log, so the reader stays valid after the caller's array
    // is gone. `mid` shortens a range that runs past the end instead of failing.
    return [log](qint64 offset, qint64 size) { return log.mid(offset, size); };
}

// Every line start a marker begins, found the plain way over the whole text.
QList<THistoryStart> StartsOf(const QByteArray& log)
{
    // The list runs from the latest start to the earliest, the order in which a search from the
    // end finds them; the comparisons and lookups below rely on it.
    QList<THistoryStart> starts;
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    for (qsizetype p = log.size() - 1; p > 0; --p) {
        // Accepts only the first byte after a run of line breaks. Between "\r" and "\n" the byte
        // at `p` is itself a break, so one CRLF gives one start and not two.
        if (!isBreak(log[p - 1]) || isBreak(log[p]))
            continue;
        // Eleven bytes cover the ten of "\viewkind4". For "\pard" the sixth byte decides: a letter
        // there would make it a longer control word, such as "\pardx", which is no paragraph
        // start.
        const QByteArray rest = log.mid(p, 11);
        if (rest.startsWith("\\viewkind4"))
            starts.append({p, THistoryLineStart::Conversation});
        else if (rest.startsWith("\\pard") && (rest.size() == 5 || !std::isalpha(rest[5])))
            starts.append({p, THistoryLineStart::Paragraph});
    }
    return starts;
}

struct TLogCase
{
    const char* name;
    QByteArray log;
    THistoryBlockLimits limits;
};

QList<TLogCase> Cases()
{
    const QByteArray many = Log({3, 1, 8, 2, 5, 4, 1, 9, 3, 2, 6, 1, 2, 7, 3});
    QByteArray torn = many;
    // The cut takes away the closing brace and part of the last lines, as an interrupted write
    // would, and the blocks must still agree with the parser on what remains.
    torn.chop(150); // cut inside the last conversation's lines, its brace gone
    QByteArray garbage = many;
    static constexpr char kJunk[] = "\0\0\xff\xfe junk {\\b \\pardx";
    // The explicit length is needed because the text begins with NULs; built from the pointer
    // alone, the array would be empty. The subtraction leaves out the literal's own terminator.
    garbage += QByteArray(kJunk, sizeof kJunk - 1); // the NULs included
    QByteArray oldEnd = Log({2, 3, 2});
    oldEnd.chop(5); // "\par\r\n}\r\n" becomes "\par }", as other writers leave it
    oldEnd += " }";
    const QByteArray foreign = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\pard hello\\par\r\n}";
    // The chunk of 7 bytes is shorter than "\viewkind4", so no single read can hold that whole
    // marker. The other two numbers are the `wanted` and `most` block sizes.
    const THistoryBlockLimits tiny{7, 600, 2400};
    return {
        {"one conversation", Log({4}), tiny},
        {"one short conversation", Log({1}), THistoryBlockLimits{}},
        {"many conversations", many, tiny},
        {"many conversations, chunk of one byte", many, THistoryBlockLimits{1, 900, 5000}},
        {"many conversations, one block", many, THistoryBlockLimits{}},
        {"torn tail", torn, tiny},
        {"garbage tail", garbage, tiny},
        {"old writer's end", oldEnd, THistoryBlockLimits{10, 300, 1000}},
        {"very long conversation", Log({2, 400, 1}), THistoryBlockLimits{64, 1000, 3000}},
        {"very long conversation, big chunks", Log({2, 400, 1}),
         THistoryBlockLimits{100000, 1000, 3000}},
        {"very long conversation alone", Log({400}), THistoryBlockLimits{4096, 2000, 5000}},
        {"not our log", foreign, tiny},
    };
}

} // namespace

TEST(HistoryStartFinder, FindsEveryStartWhereverTheChunksSplitIt)
{
    for (const TLogCase& c : Cases()) {
        const QList<THistoryStart> expected = StartsOf(c.log);
        // The sizes cluster around the marker's ten bytes, so markers are split at different
        // places, down to one byte at a time. The largest size takes each of these logs in far
        // fewer pieces.
        for (const qsizetype chunk : {1, 2, 3, 5, 9, 10, 11, 12, 64, 100000}) {
            // A new finder for each size, since it has to remember the pieces already fed in order
            // to join a marker split between them.
            THistoryStartFinder finder;
            QList<THistoryStart> found;
            for (qsizetype end = c.log.size(); end > 0;) {
                const qsizetype from = std::max<qsizetype>(0, end - chunk);
                // Pieces go in from the end toward the front, each with its offset in the log, so
                // the finder can report absolute positions.
                found += finder.Feed(QByteArrayView(c.log).sliced(from, end - from), from);
                end = from;
            }
            EXPECT_EQ(found, expected) << c.name << ", chunk " << chunk;
        }
    }
}

TEST(HistoryBlocks, BlocksTileTheLogAndReadAsTheWholeLogReads)
{
    for (const TLogCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const THistoryByteReader read = Reader(c.log);
        const qint64 size = c.log.size();
        const qint64 headerEnd = HistoryHeaderEnd(read, size, c.limits);
        const QList<THistoryStart> starts = StartsOf(c.log);
        const auto kindAt = [&starts](qint64 offset) {
            for (const THistoryStart& s : starts)
                if (s.offset == offset)
                    return std::optional(s.kind);
            return std::optional<THistoryLineStart>();
        };
        // Our own logs have a header that ends where the first conversation starts. For the
        // foreign file the header end is 0, which means that it cannot be divided and is read as
        // one block.
        if (c.log.startsWith("{\\rtf1\\ansi\\ansicpg1252"))
            EXPECT_EQ(kindAt(headerEnd), THistoryLineStart::Conversation);
        else
            EXPECT_EQ(headerEnd, 0);

        // Cut from the end, as the browser reads it.
        QList<THistoryBlock> blocks;
        for (qint64 end = size; end > headerEnd;) {
            const qint64 start =
                headerEnd > 0 ? EarlierBlockStart(read, headerEnd, end, c.limits) : 0;
            // Each step must move toward the front. An equal start would repeat the same block
            // forever, so this has to stop the test rather than just record a failure.
            ASSERT_LT(start, end);
            ASSERT_GE(start, headerEnd);
            // Blocks are found latest first and prepended, so the list ends up in file order for
            // the checks on neighbours and for joining the paragraphs.
            blocks.prepend(ReadHistoryBlock(read, headerEnd, start, end));
            end = start;
        }
        ASSERT_FALSE(blocks.isEmpty());
        EXPECT_EQ(blocks.front().start, headerEnd);
        EXPECT_EQ(blocks.back().end, size);

        const TRtfDocument whole = ParseRtf(c.log);
        QList<TRtfParagraph> joined;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const THistoryBlock& b = blocks[i];
            if (i > 0) {
                EXPECT_EQ(b.start, blocks[i - 1].end);
                EXPECT_TRUE(kindAt(b.start).has_value()) << "block " << i << " starts on a line";
                // Only the earliest block may be short: it is what is left.
                EXPECT_GE(b.end - b.start, c.limits.wanted) << "block " << i;
            }
            // A block longer than `most` is one conversation, cut at paragraphs where it can be.
            if (b.end - b.start > c.limits.most + 200)
                ADD_FAILURE() << "block " << i << " of " << (b.end - b.start) << " bytes";
            // A block from the middle does not contain the header's tables itself, yet it must
            // come back with the same colours and font as the whole log, or its text would be
            // shown differently.
            EXPECT_EQ(b.document.colours, whole.colours);
            EXPECT_EQ(b.document.fontName, whole.fontName);
            joined += b.document.paragraphs;
        }
        EXPECT_EQ(joined, whole.paragraphs);
    }
}

// From a place in the middle on, as a view opened at a match reads on toward the end.
TEST(HistoryBlocks, BlocksCutForwardTileTheLogToo)
{
    for (const TLogCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const THistoryByteReader read = Reader(c.log);
        const qint64 size = c.log.size();
        const qint64 headerEnd = HistoryHeaderEnd(read, size, c.limits);
        if (headerEnd == 0)
            continue; // another writer's file is one block
        const QList<THistoryStart> starts = StartsOf(c.log);

        QList<TRtfParagraph> joined;
        for (qint64 start = headerEnd; start < size;) {
            const qint64 end = LaterBlockEnd(read, start, size, c.limits);
            ASSERT_GT(end, start);
            // The last block ends at the end of the log, which need not be a line start and may
            // leave fewer than `wanted` bytes, so both checks apply only to earlier ends.
            if (end < size) {
                EXPECT_GE(end - start, c.limits.wanted);
                EXPECT_TRUE(std::any_of(starts.begin(), starts.end(),
                                        [end](const THistoryStart& s) { return s.offset == end; }))
                    << end << " is a line start";
            }
            if (end - start > c.limits.most + 200)
                ADD_FAILURE() << "a block of " << (end - start) << " bytes";
            joined += ReadHistoryBlock(read, headerEnd, start, end).document.paragraphs;
            start = end;
        }
        EXPECT_EQ(joined, ParseRtf(c.log).paragraphs);

        // The conversation of every byte: the latest conversation start at or before it.
        for (qint64 offset = 0; offset < size; offset += 11) {
            // Offsets before the first conversation start, inside the header, are not tested here;
            // the search begins with the header's end as its answer and replaces it with the
            // nearest start found. As the starts run latest first, the first match is the nearest.
            qint64 expected = headerEnd;
            for (const THistoryStart& s : starts) // latest first
                if (s.kind == THistoryLineStart::Conversation && s.offset <= offset &&
                    s.offset >= headerEnd) {
                    expected = s.offset;
                    break;
                }
            ASSERT_EQ(ConversationStartAt(read, headerEnd, offset, c.limits), expected)
                << "offset " << offset;
        }
    }
}

TEST(HistoryBlocks, BlocksPreferConversationStartsAndCutLongOnesAtParagraphs)
{
    const THistoryBlockLimits limits{16, 600, 2400};
    const QByteArray log = Log({3, 3, 3, 3, 400});
    const THistoryByteReader read = Reader(log);
    const qint64 headerEnd = HistoryHeaderEnd(read, log.size(), limits);
    int paragraphCuts = 0;
    for (qint64 end = log.size(); end > headerEnd;) {
        const qint64 start = EarlierBlockStart(read, headerEnd, end, limits);
        // A block that does not begin with the conversation marker was cut inside a conversation.
        // Such cuts are counted, and the final check needs more than three, which the conversation
        // of 400 entries has to supply.
        if (!log.mid(start).startsWith("\\viewkind4")) {
            ++paragraphCuts;
        } else if (start > headerEnd) {
            // No later conversation start would have made a block of `wanted` bytes.
            EXPECT_EQ(log.lastIndexOf("\r\n\\viewkind4", end - limits.wanted) + 2, start);
        }
        end = start;
    }
    EXPECT_GT(paragraphCuts, 3) << "the long last conversation is read in pieces";
}

TEST(HistoryBlocks, ReadLastConversationsReadsTheEndOfAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("amy"));
    // Six conversations of two whispers each. The last has number 5, and its six paragraphs are
    // the dated header, the empty one and two for each whisper.
    const QByteArray log = Log({2, 2, 2, 2, 2, 2});
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(log);
    }
    // With `wanted` at 1 byte, the latest conversation is already enough, so the block must hold
    // exactly that one. The 2 added below steps over the CRLF in front of its marker.
    const THistoryBlock last = ReadLastConversations(path, THistoryBlockLimits{64, 1, 100000});
    EXPECT_EQ(last.end, log.size());
    EXPECT_EQ(last.start, log.lastIndexOf("\r\n\\viewkind4") + 2);
    EXPECT_EQ(last.document.colours, HistoryColours());
    ASSERT_EQ(last.document.paragraphs.size(), 6);
    EXPECT_TRUE(last.document.paragraphs[0].Text().contains(QStringLiteral("2004-02-06")));

    // The default limits take in this whole short log, so the result has to match a full parse.
    const THistoryBlock all = ReadLastConversations(path);
    EXPECT_EQ(all.document.paragraphs, ParseRtf(log).paragraphs);

    // A file that is not there is reported by an exception, not by an empty block, so callers have
    // to handle it.
    EXPECT_THROW(ReadLastConversations(dir.filePath(QStringLiteral("nobody"))), EHistoryError);
}
