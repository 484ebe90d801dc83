#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "conversations/HistoryTail.h"
#include "formats/RtfParser.h"
#include "formats/RtfWriter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace vorn {
inline void PrintTo(const TLoggedEntry& e, std::ostream* out)
{
    *out << "{" << int(e.kind) << " \"" << e.line.toStdString() << "\" \"" << e.text.toStdString()
         << "\"" << (e.sent ? " sent" : "") << "}";
}
} // namespace vorn

namespace {

using Kind = TLoggedEntry::Kind;

TRtfRun run(const QString& text, int colour, bool bold = false)
{
    return TRtfRun{text, colour, bold, 0};
}

struct TSaid
{
    QString text;
    bool sent = false;
};

// A conversation as the chat window writes it: the header, an empty paragraph, then each
// whisper's speaker line and its text indented.
QByteArray conversation(const QString& stamp, const QList<TSaid>& said)
{
    TRtfDocument doc = HistoryDocument();
    doc.paragraphs = {
        {{run(QStringLiteral("---------------"), HistoryReceived),
          run(QStringLiteral(" "), HistoryDefault), run(stamp, HistorySent),
          run(QStringLiteral(" "), HistoryDefault),
          run(QStringLiteral("---------------"), HistoryReceived)},
         0},
        {{}, 0},
    };
    for (const TSaid& s : said) {
        doc.paragraphs.append({{run((s.sent ? QStringLiteral("demo (") : QStringLiteral("john (")) +
                                        stamp + QLatin1Char(')'),
                                    HistorySpeaker, true)},
                               0});
        doc.paragraphs.append({{run(s.text, s.sent ? HistorySent : HistoryReceived)}, 160});
    }
    return WriteRtf(doc);
}

// The log the window's appends make of these conversations.
QByteArray logOf(const QList<QByteArray>& conversations)
{
    QByteArray log;
    for (const QByteArray& c : conversations)
        log = log.isEmpty() ? c : AppendRtfConversation(CloseLastLine(log), c);
    return log;
}

// Texts that put rich text's own characters where a chunk may begin: a typed "\par", braces,
// backslashes, non-ASCII.
QList<TSaid> said(int conversation, int count)
{
    QList<TSaid> out;
    for (int i = 0; i < count; ++i) {
        QString text = QStringLiteral("c%1 w%2").arg(conversation).arg(i);
        switch (i % 4) {
        case 1:
            text += QStringLiteral(" \\par {\\b not bold} \\\\par\\");
            break;
        case 2:
            text += QStringLiteral(" h\u00e9 \u4f60\u597d line\u2028break");
            break;
        case 3:
            text += QStringLiteral(" http://example.com/x}");
            break;
        default:
            break;
        }
        out.append({text, i % 3 == 0});
    }
    return out;
}

QString stamp(int conversation)
{
    return QStringLiteral("2026-12-%1 10:00").arg(conversation + 1, 2, 10, QLatin1Char('0'));
}

// What the whole log holds: the answer a reader of the end alone must give.
QList<TLoggedEntry> whole(const QByteArray& log, int count = kScrollbackWhispers)
{
    return LastWhispers(LoggedEntries(ParseRtf(log)), count);
}

QList<TLoggedEntry> tail(const QByteArray& log, qint64 chunk, int count = kScrollbackWhispers)
{
    QBuffer buffer;
    buffer.setData(log);
    EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
    return ReadLastWhispers(buffer, count, chunk);
}

// Counts what is read from it.
class CountingBuffer : public QBuffer
{
public:
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = QBuffer::readData(data, maxSize);
        bytesRead += std::max<qint64>(n, 0);
        return n;
    }
};

} // namespace

TEST(HistoryTail, EntriesOfALog)
{
    const QByteArray log =
        logOf({conversation(stamp(0), {{QStringLiteral("hi"), false}, {QString(), true}}),
               conversation(stamp(1), {{QStringLiteral("back"), true}})});
    const QString header0 = QStringLiteral("--------------- 2026-12-01 10:00 ---------------");
    const QString header1 = QStringLiteral("--------------- 2026-12-02 10:00 ---------------");
    const QList<TLoggedEntry> expected = {
        {Kind::Header, header0, {}, false},
        {Kind::Whisper, QStringLiteral("john (2026-12-01 10:00)"), QStringLiteral("hi"), false},
        // An empty text has no colour to tell its side by.
        {Kind::Whisper, QStringLiteral("demo (2026-12-01 10:00)"), QString(), false},
        {Kind::Header, header1, {}, false},
        {Kind::Whisper, QStringLiteral("demo (2026-12-02 10:00)"), QStringLiteral("back"), true},
    };
    EXPECT_EQ(LoggedEntries(ParseRtf(log)), expected);

    // A notice, a speaker line whose text was torn off, a text whose speaker line was.
    TRtfDocument odd = HistoryDocument();
    odd.paragraphs = {
        {{run(QStringLiteral("orphan text"), HistoryReceived)}, 160},
        {{run(QStringLiteral("Not connected!"), HistoryReceived)}, 0},
        {{run(QStringLiteral("john (2026-12-01 10:00)"), HistorySpeaker, true)}, 0},
        {{run(QStringLiteral("john (not bold)"), HistorySpeaker)}, 0},
        {{run(QStringLiteral("john (2026-12-01 10:01)"), HistorySpeaker, true)}, 0},
    };
    const QList<TLoggedEntry> notices = {
        {Kind::Notice, QStringLiteral("Not connected!"), {}, false},
        {Kind::Notice, QStringLiteral("john (2026-12-01 10:00)"), {}, false},
        {Kind::Notice, QStringLiteral("john (not bold)"), {}, false},
        {Kind::Notice, QStringLiteral("john (2026-12-01 10:01)"), {}, false},
    };
    EXPECT_EQ(LoggedEntries(odd), notices);
}

// The conversation's header comes along only when the first whisper shown opened it; notices
// before that whisper only with the header.
TEST(HistoryTail, LastWhispersTakeTheirHeader)
{
    const TLoggedEntry h{Kind::Header, QStringLiteral("h"), {}, false};
    const TLoggedEntry n{Kind::Notice, QStringLiteral("n"), {}, false};
    const auto w = [](const char* text) {
        return TLoggedEntry{Kind::Whisper, QStringLiteral("s"), QString::fromLatin1(text), false};
    };
    struct Case
    {
        QList<TLoggedEntry> entries;
        int count;
        QList<TLoggedEntry> expected;
    };
    const Case cases[] = {
        {{h, w("1"), w("2"), h, w("3")}, 2, {w("2"), h, w("3")}},
        {{h, w("1"), w("2"), h, w("3")}, 3, {h, w("1"), w("2"), h, w("3")}},
        {{h, w("1"), w("2"), h, w("3")}, 9, {h, w("1"), w("2"), h, w("3")}},
        {{h, w("1"), h, n, w("2")}, 1, {h, n, w("2")}},
        {{h, w("1"), n, w("2")}, 1, {w("2")}},
        {{h, n, h}, 5, {}},
        {{}, 5, {}},
        {{h, w("1")}, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LastWhispers(c.entries, c.count), c.expected) << c.count;
}

// Whatever the chunks, the end read alone says what the whole log says: 20 whispers across
// three conversations, with the header of the one the first of them opened.
TEST(HistoryTail, ChunksFromTheEndGiveWhatTheWholeLogGives)
{
    const QByteArray log =
        logOf({conversation(stamp(0), said(0, 10)), conversation(stamp(1), said(1, 5)),
               conversation(stamp(2), said(2, 12))});
    const QList<TLoggedEntry> expected = whole(log);
    ASSERT_EQ(expected.size(), 20 + 2);
    EXPECT_EQ(expected[0].kind, Kind::Whisper);
    EXPECT_EQ(expected[0].text, said(0, 10)[7].text);
    EXPECT_EQ(expected[3].line, QStringLiteral("--------------- 2026-12-02 10:00 ---------------"));
    EXPECT_EQ(expected[5].text, said(1, 5)[1].text) << "a typed \\par is text";
    EXPECT_EQ(expected.last().text, QStringLiteral("c2 w11 http://example.com/x}"));
    EXPECT_FALSE(expected.last().sent);
    EXPECT_TRUE(expected[expected.size() - 3].sent);

    for (const qint64 chunk : {64, 97, 100, 333, 1000, 4096, 16384, 1 << 20})
        EXPECT_EQ(tail(log, chunk), expected) << chunk;
    // The first of the 20 opened its conversation: its header is just before what holds 20.
    const QByteArray opened =
        logOf({conversation(stamp(0), said(0, 5)), conversation(stamp(1), said(1, 20))});
    ASSERT_EQ(whole(opened).size(), 21);
    ASSERT_EQ(whole(opened)[0].kind, Kind::Header);
    for (qint64 chunk = 64; chunk < opened.size(); chunk += 7) // reads ending everywhere
        ASSERT_EQ(tail(opened, chunk), whole(opened)) << chunk;
    // Fewer wanted than there are, or more.
    EXPECT_EQ(tail(log, 100, 1), whole(log, 1));
    EXPECT_EQ(tail(log, 100, 100), whole(log, 100));
    EXPECT_EQ(whole(log, 100).size(), 27 + 3);
}

TEST(HistoryTail, ShortEmptyAndTornLogs)
{
    const QByteArray shortLog = conversation(stamp(0), said(0, 5));
    const QList<TLoggedEntry> five = whole(shortLog);
    ASSERT_EQ(five.size(), 6);
    EXPECT_EQ(five[0].kind, Kind::Header);
    EXPECT_EQ(tail(shortLog, 64), five);

    EXPECT_TRUE(tail({}, 64).isEmpty());
    EXPECT_TRUE(tail("\r\n\r\n", 64).isEmpty());
    EXPECT_TRUE(tail("john (2026-12-01 10:00)\r\n    plain text\r\n", 64).isEmpty())
        << "not rich text";
    EXPECT_TRUE(tail(QByteArray(100000, '\0'), 64).isEmpty());
    EXPECT_TRUE(tail("{\\rtf1" + QByteArray(200000, '{'), 64).isEmpty());
    EXPECT_TRUE(tail("{\\rtf1{\\colortbl;}" + QByteArray(200000, 'x'), 64).isEmpty());

    // Cut anywhere (a writer killed halfway, a disk that filled up): what the torn log holds.
    const QByteArray log =
        logOf({conversation(stamp(0), said(0, 3)), conversation(stamp(1), said(1, 22))});
    for (qsizetype cut = 0; cut <= log.size(); ++cut) {
        const QByteArray torn = log.first(cut);
        ASSERT_EQ(tail(torn, 64), whole(torn)) << "cut at " << cut;
    }
    // Another writer's end: "\par }" and NULs after it.
    QByteArray other = log;
    other.chop(5); // "\par\r\n}\r\n" becomes "\par }\r\n" and the NULs
    other += " }\r\n" + QByteArray(3, '\0');
    EXPECT_EQ(tail(other, 64), whole(log));

    QBuffer closed;
    closed.setData(log);
    EXPECT_TRUE(ReadLastWhispers(closed, 20).isEmpty()) << "a device that cannot be read";
}

// A log of many megabytes: only its start (the tables) and its end are read.
TEST(HistoryTail, AHugeLogIsReadOnlyAtItsEnd)
{
    // Built as the appends build it, without copying the log for each conversation.
    const auto body = [](const QByteArray& c) {
        const qsizetype start = c.indexOf("\r\n", c.indexOf("\r\n") + 2) + 2;
        return c.sliced(start, c.size() - start - 3); // without the tables and "}\r\n"
    };
    const QByteArray one = conversation(stamp(0), said(0, 40));
    const QByteArray last = conversation(stamp(9), said(9, 30));
    QByteArray log = one.first(one.size() - body(one).size() - 3);
    while (log.size() < 16 * 1024 * 1024)
        log += body(one) + "\\par \r\n";
    log += body(last) + "}\r\n";

    CountingBuffer buffer;
    buffer.setData(log);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const QList<TLoggedEntry> entries = ReadLastWhispers(buffer, kScrollbackWhispers);
    EXPECT_EQ(entries, whole(last));
    EXPECT_LT(buffer.bytesRead, 256 * 1024) << "of " << log.size();
}

TEST(HistoryTail, ReadsAFileByPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("john"));
    const QByteArray log = logOf({conversation(stamp(0), said(0, 30))});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(log);
    file.close();
    EXPECT_EQ(ReadLastWhispers(path, kScrollbackWhispers), whole(log));
    EXPECT_TRUE(ReadLastWhispers(dir.filePath(QStringLiteral("none")), 20).isEmpty());
    EXPECT_TRUE(ReadLastWhispers(dir.path(), 20).isEmpty()) << "a folder";
}
