/*
 * Checks the search through chat logs on two levels. The HistorySearch tests run SearchLogText on
 * a device of RTF bytes: it reads in chunks, finds the query in the shown text and passes each
 * match to a callback, with its paragraph, offset, excerpt and the stamp of its conversation. The
 * HistorySearchThread tests run a search over several log files on a worker, which gathers hits
 * until Take fetches them. Logs are made with AddConversation, so the expected paragraph numbers
 * follow from the way it joins conversations.
 */
#include "conversations/ChatStamp.h"
#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "conversations/HistorySearch.h"
#include "conversations/HistorySearchThread.h"
#include "formats/RtfWriter.h"
#include "support/SpinUntil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <latch>

using namespace vorn;
using namespace vorn::test;

namespace {

// A place in the shown log; the hints for finding it are not compared.
THistoryLogPosition Place(int paragraph, int offset, int length)
{
    THistoryLogPosition at;
    at.paragraph = paragraph;
    at.offset = offset;
    at.length = length;
    return at;
}

// A conversation as a chat window writes it: the header, then a speaker and a line per whisper.
QByteArray Conversation(const QString& stamp, const QStringList& lines)
{
    // Paragraph 0 is the header; line n, counted from 0, has its speaker at 1 + 2n and its text at
    // 2 + 2n, so the second line is paragraph 4. The speaker's text is the same each time, which
    // gives the tests a phrase found in every whisper.
    TRtfDocument doc = HistoryDocument();
    doc.paragraphs.append({{{ConversationHeader(stamp), HistoryReceived, false, 0}}, 0});
    for (const QString& line : lines) {
        doc.paragraphs.append({{{QStringLiteral("Someone (12:00)"), HistorySpeaker, true, 0}}, 0});
        doc.paragraphs.append({{{line, HistoryReceived, false, 0}}, 160});
    }
    return WriteRtf(doc);
}

// A log of conversations added one after another, as closing chat windows leave it.
void WriteLog(const QString& path, const QList<QPair<QString, QStringList>>& conversations)
{
    for (const auto& [stamp, lines] : conversations)
        AddConversation(path, Conversation(stamp, lines));
}

struct Found
{
    int paragraph;
    int offset;
    QString stamp;
    QString excerpt;
    // Vectors of Found are compared whole, which needs this operator. A match's length and
    // excerptAt are not carried over; the long-line test checks them.
    friend bool operator==(const Found&, const Found&) = default;
};

void PrintTo(const Found& f, std::ostream* out)
{
    *out << '{' << f.paragraph << ", " << f.offset << ", " << f.stamp.toStdString() << ", "
         << f.excerpt.toStdString() << '}';
}

std::vector<Found> Search(QByteArray bytes, const QString& text, bool matchCase = false,
                          qsizetype chunk = kSearchChunkBytes,
                          TLogSearchEnd expectedEnd = TLogSearchEnd::Searched)
{
    // bytes is taken by value because QBuffer needs an array it may write to, and the copy has to
    // outlive the device. The default stop_token can never ask for a stop, so the end is Searched
    // unless reading fails.
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    std::vector<Found> found;
    const TLogSearchEnd end = SearchLogText(
        device, {text, matchCase}, std::stop_token(),
        [&found](THistoryMatch&& m) {
            found.push_back({m.at.paragraph, m.at.offset, m.stamp, m.excerpt});
        },
        chunk);
    EXPECT_EQ(end, expectedEnd);
    return found;
}

class HistorySearch : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// Paragraphs: 0 header, then speaker and line for each whisper; an appended conversation starts
// after the empty paragraph of the append's "\par".
TEST_F(HistorySearch, FindsTheLogsTextWithTheConversationsStampNotItsMarkup)
{
    const QString log = Path(QStringLiteral("Bob"));
    WriteLog(log, {{QStringLiteral("2004-05-01 09:05"),
                    {QStringLiteral("parking the red car"), QStringLiteral(u"un café, CAFÉ")}},
                   {QStringLiteral("2004-05-02 21:40"), {QStringLiteral("Red alert {par}")}}});
    const QByteArray bytes = Read(log);
    // The raw file does hold the words searched for as RTF markup; a search of its bytes would
    // report those too.
    ASSERT_TRUE(bytes.contains("\\par") && bytes.contains("\\red") && bytes.contains("\\'e9"));

    const QString may1 = QStringLiteral("2004-05-01 09:05");
    const QString may2 = QStringLiteral("2004-05-02 21:40");
    // With two whispers the first conversation fills paragraphs 0 to 4, the append's empty
    // paragraph is 5, and the second has its header at 6, speaker at 7 and line at 8. Offsets
    // count characters of the shown text: in "un café, CAFÉ" the accented letters are at 6 and 12,
    // though the file spells é as the four bytes \'e9. Font names, table words and the empty query
    // find nothing.
    const struct
    {
        const char* text;
        bool matchCase;
        std::vector<Found> found;
    } cases[] = {
        {"par",
         false,
         {{2, 0, may1, QStringLiteral("parking the red car")},
          {8, 11, may2, QStringLiteral("Red alert {par}")}}},
        {"red",
         false,
         {{2, 12, may1, QStringLiteral("parking the red car")},
          {8, 0, may2, QStringLiteral("Red alert {par}")}}},
        {"red", true, {{2, 12, may1, QStringLiteral("parking the red car")}}},
        {"\xc3\xa9",
         false, // é
         {{4, 6, may1, QStringLiteral(u"un café, CAFÉ")},
          {4, 12, may1, QStringLiteral(u"un café, CAFÉ")}}},
        {"CAF\xc3\x89", true, {{4, 9, may1, QStringLiteral(u"un café, CAFÉ")}}},
        {"fonttbl", false, {}},
        {"Tahoma", false, {}},
        {"12:00",
         false,
         {{1, 9, may1, QStringLiteral("Someone (12:00)")},
          {3, 9, may1, QStringLiteral("Someone (12:00)")},
          {7, 9, may2, QStringLiteral("Someone (12:00)")}}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(Search(bytes, text, c.matchCase), c.found) << c.text << ' ' << c.matchCase;
        // One byte at a time cuts every control word and \'hh escape apart, so the reader has to
        // carry its state from chunk to chunk.
        for (const qsizetype chunk : {1, 5, 64})
            EXPECT_EQ(Search(bytes, text, c.matchCase, chunk), c.found)
                << c.text << " in chunks of " << chunk;
    }
}

TEST_F(HistorySearch, ReadsAForeignLogsUnicodeEscapesAndCodePage)
{
    const QByteArray foreign = "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset238 Arial;}}\r\n"
                               "\\uc1\\pard caf\\u233?\\par\r\n\\pard \\'b9\\'e6\\par }";
    EXPECT_EQ(Search(foreign, QStringLiteral(u"É")),
              (std::vector<Found>{{0, 3, QString(), QStringLiteral(u"café")}}));
    EXPECT_EQ(Search(foreign, QStringLiteral(u"ąć")),
              (std::vector<Found>{{1, 0, QString(), QStringLiteral(u"ąć")}}));
}

TEST_F(HistorySearch, ALongLineIsCutAroundTheMatch)
{
    const QString before(200, QLatin1Char('a'));
    const QString after(300, QLatin1Char('b'));
    const QString log = Path(QStringLiteral("Long"));
    WriteLog(log,
             {{QStringLiteral("2004-05-01 09:05"), {before + QStringLiteral("needle") + after}}});
    QByteArray bytes = Read(log);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    std::vector<THistoryMatch> found;
    SearchLogText(device, {QStringLiteral("NEEDLE"), false}, std::stop_token(),
                  [&found](THistoryMatch&& m) { found.push_back(std::move(m)); });
    ASSERT_EQ(found.size(), 1u);
    const THistoryMatch& m = found.front();
    // The offset counts in the paragraph, 200 letters in, while excerptAt counts in the excerpt,
    // whose leading ellipsis takes a place: there the match is at kExcerptBefore + 1.
    EXPECT_EQ(m.at, Place(2, 200, 6));
    EXPECT_EQ(m.excerpt.mid(m.excerptAt, 6), QStringLiteral("needle"));
    EXPECT_EQ(m.excerpt, QChar(u'\u2026') + before.right(kExcerptBefore) +
                             QStringLiteral("needle") + after.left(kExcerptAfter) +
                             QChar(u'\u2026'));
}

// A paragraph of any length is searched a piece at a time: matches across the pieces' ends,
// overlapping candidates and the excerpt come out as for the paragraph whole.
TEST_F(HistorySearch, ALongParagraphInPiecesFindsWhatItFindsWhole)
{
    QString line;
    // Makes 79 copies of the phrase, over two thousand characters. "aaa" has two places where "aa"
    // could begin, "leneed" lies across the joined needles, and "x aaa n" runs from one copy into
    // the next.
    for (int i = 0; i < 40; ++i)
        line += QStringLiteral("aaa Needle aneedleneedle x ").repeated(1 + i % 3);
    const QString log = Path(QStringLiteral("Endless"));
    WriteLog(log, {{QStringLiteral("2004-05-01 09:05"), {line}}});
    QByteArray bytes = Read(log);
    // A piece size of 0 searches the paragraph whole, and that result is the standard for the
    // other sizes.
    const auto search = [&bytes](const QString& text, qsizetype pieceChars) {
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        std::vector<THistoryMatch> found;
        SearchLogText(
            device, {text, false}, std::stop_token(),
            [&found](THistoryMatch&& m) { found.push_back(std::move(m)); }, 64, pieceChars);
        return found;
    };
    for (const char* text : {"aa", "needle", "leneed", "x aaa n"}) {
        const QString query = QString::fromLatin1(text);
        const std::vector<THistoryMatch> whole = search(query, 0);
        ASSERT_GT(whole.size(), 40u) << text;
        for (const qsizetype piece : {1, 2, 5, 7, 100}) {
            const std::vector<THistoryMatch> pieces = search(query, piece);
            ASSERT_EQ(pieces.size(), whole.size()) << text << " in pieces of " << piece;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                const THistoryMatch& m = pieces[i];
                ASSERT_EQ(m.at, whole[i].at)
                    << text << " in pieces of " << piece << ", match " << i;
                EXPECT_EQ(m.stamp, QStringLiteral("2004-05-01 09:05"));
                EXPECT_EQ(
                    m.excerpt.mid(m.excerptAt, m.at.length).compare(query, Qt::CaseInsensitive), 0);
            }
        }
    }
}

// A device that gives its bytes in one read, then fails.
class TFailingDevice : public QIODevice
{
public:
    explicit TFailingDevice(QByteArray bytes) : bytes_(std::move(bytes)) {}

protected:
    // Serves the whole text on the first call if max allows; anything beyond max is dropped. From
    // then on -1 tells QIODevice of an error, where 0 would read as a mere lack of data.
    qint64 readData(char* data, qint64 max) override
    {
        if (served_)
            return -1;
        served_ = true;
        const qint64 n = std::min<qint64>(max, bytes_.size());
        std::memcpy(data, bytes_.constData(), static_cast<std::size_t>(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    bool served_ = false;
};

TEST_F(HistorySearch, AReadErrorOrAStopEndsTheLogWithWhatWasFoundBefore)
{
    const QByteArray head = "{\\rtf1 a needle\\par b needle\\par ";
    TFailingDevice failing(head);
    // Unbuffered, so that reads go to readData without QIODevice's own buffer reading ahead.
    failing.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    int found = 0;
    EXPECT_EQ(SearchLogText(failing, {QStringLiteral("needle"), false}, std::stop_token(),
                            [&found](THistoryMatch&&) { ++found; }),
              TLogSearchEnd::ReadFailed);
    EXPECT_EQ(found, 2);

    // A stop asked for while a chunk is read is noticed before the next.
    QByteArray bytes = head + "c needle\\par }";
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    std::stop_source stop;
    found = 0;
    EXPECT_EQ(SearchLogText(
                  device, {QStringLiteral("needle"), false}, stop.get_token(),
                  [&](THistoryMatch&&) {
                      ++found;
                      stop.request_stop();
                  },
                  16),
              TLogSearchEnd::Stopped);
    // Chunks are 16 bytes. The second ends with the "\par" of "b needle", and the space that
    // closes that control word is the first byte of the third, so a stop from the first match
    // comes before the second paragraph is finished.
    EXPECT_EQ(found, 1);
}

class HistorySearchThread : public HistorySearch
{
protected:
    THistorySearchLog Log(const QString& user, const QList<QPair<QString, QStringList>>& talk)
    {
        const QString path = Path(user);
        WriteLog(path, talk);
        return {user, user, path};
    }
    // Takes every batch until the search has finished.
    static THistorySearchBatch All(THistorySearchThread& search)
    {
        // Take hands over the hits gathered since the last call, but its counts are totals so far.
        // That is why hits are appended and the rest is overwritten.
        THistorySearchBatch all;
        EXPECT_TRUE(SpinUntil([&] {
            THistorySearchBatch batch = search.Take();
            all.hits.append(batch.hits);
            all.logsDone = batch.logsDone;
            all.matches = batch.matches;
            all.listed = batch.listed;
            all.finished = batch.finished;
            all.stopped = batch.stopped;
            return all.finished;
        }));
        return all;
    }
};

TEST_F(HistorySearchThread, SearchesTheLogsInTheirOrderAndListsOneItCannotRead)
{
    const QString stamp = QStringLiteral("2004-05-01 09:05");
    QList<THistorySearchLog> logs = {
        Log(QStringLiteral("alice"),
            {{stamp, {QStringLiteral("Hello there"), QStringLiteral("bye")}},
             {QStringLiteral("2005-01-02 10:00"), {QStringLiteral("HELLO")}}}),
        Log(QStringLiteral("bob"), {{stamp, {QStringLiteral("nothing here")}}}),
        {QStringLiteral("gone"), QStringLiteral("gone"), Path(QStringLiteral("gone"))},
        Log(QStringLiteral("carol"), {{stamp, {QStringLiteral("well, hello")}}}),
    };
    // The callback runs on the worker, hence the atomic. It is declared before the search, so that
    // it outlives the thread that uses it.
    std::atomic<int> told = 0;
    THistorySearchThread search(logs, {QStringLiteral("hello"), false}, [&told] { ++told; });
    search.Resume();
    const THistorySearchBatch all = All(search);
    EXPECT_FALSE(all.stopped);
    EXPECT_EQ(all.logsDone, 4);
    EXPECT_EQ(all.matches, 3);
    // Alice has two matches, Bob none and Carol one. The missing file adds a hit that carries an
    // error instead of a match, so there are four hits for three matches, and it still counts
    // among the logs done.
    ASSERT_EQ(all.hits.size(), 4);
    EXPECT_EQ(all.hits[0].log, 0);
    EXPECT_EQ(all.hits[0].match.stamp, stamp);
    EXPECT_EQ(all.hits[1].log, 0);
    EXPECT_EQ(all.hits[1].match.stamp, QStringLiteral("2005-01-02 10:00"));
    EXPECT_EQ(all.hits[1].match.excerpt, QStringLiteral("HELLO"));
    EXPECT_EQ(all.hits[2].log, 2);
    EXPECT_FALSE(all.hits[2].error.isEmpty());
    EXPECT_EQ(all.hits[3].log, 3);
    EXPECT_EQ(all.hits[3].match.at, Place(2, 6, 5));
    EXPECT_GE(told.load(), 1);

    THistorySearchThread exact(logs, {QStringLiteral("HELLO"), true}, {});
    exact.Resume();
    const THistorySearchBatch some = All(exact);
    EXPECT_EQ(some.matches, 1);
}

TEST_F(HistorySearchThread, TerminateStopsItBeforeTheNextLog)
{
    QList<THistorySearchLog> logs;
    for (int i = 0; i < 5; ++i)
        logs.append(Log(QStringLiteral("user%1").arg(i),
                        {{QStringLiteral("2004-05-01 09:05"), {QStringLiteral("x marks")}}}));
    // The order is what the test rests on: the worker reports the first log and blocks on the
    // latch, the test sees first turn false, calls Terminate, and only then opens the latch. Were
    // it opened earlier, the worker could begin the next log before the stop. The exchange lets
    // the first call alone wait.
    std::latch stopped(1);
    std::atomic<bool> first = true;
    // The first batch waits for the stop; nothing else holds the worker.
    THistorySearchThread search(logs, {QStringLiteral("x"), false}, [&] {
        if (first.exchange(false))
            stopped.wait();
    });
    search.Resume();
    ASSERT_TRUE(WaitUntil([&] { return !first.load(); }));
    search.Terminate();
    stopped.count_down();
    ASSERT_TRUE(search.WaitFinished(kGenerousGuard));
    const THistorySearchBatch batch = search.Take();
    EXPECT_TRUE(batch.finished);
    EXPECT_TRUE(batch.stopped);
    EXPECT_EQ(batch.logsDone, 1);
    EXPECT_EQ(batch.hits.size(), 1);
}

// One long log leaves room for the others' matches; past the limit in all they are counted only.
TEST_F(HistorySearchThread, ListsAtMostItsLimitsAndCountsTheRest)
{
    // With limits of, say, 3 a log and 12 in all, this makes 5 logs of 8 matches: 40 are counted,
    // the first four logs list 3 each, and the fifth lists none because the total is full. The
    // even fill needs kMaxListed to be a multiple of kMaxListedPerLog.
    const qint64 perLog = THistorySearchThread::kMaxListedPerLog + 5;
    const qint64 logCount =
        THistorySearchThread::kMaxListed / THistorySearchThread::kMaxListedPerLog + 1;
    QStringList many;
    for (qint64 i = 0; i < perLog; ++i)
        many.append(QStringLiteral("x"));
    QList<THistorySearchLog> logs;
    for (qint64 i = 0; i < logCount; ++i)
        logs.append(
            Log(QStringLiteral("chatty%1").arg(i), {{QStringLiteral("2004-05-01 09:05"), many}}));
    THistorySearchThread search(logs, {QStringLiteral("x"), false}, {});
    search.Resume();
    const THistorySearchBatch all = All(search);
    EXPECT_EQ(all.matches, perLog * logCount);
    EXPECT_EQ(all.listed, THistorySearchThread::kMaxListed);
    ASSERT_EQ(all.hits.size(), THistorySearchThread::kMaxListed);
    std::vector<qint64> inLog(std::size_t(logCount), 0);
    for (const THistorySearchHit& hit : all.hits)
        ++inLog[std::size_t(hit.log)];
    for (qint64 i = 0; i + 1 < logCount; ++i)
        EXPECT_EQ(inLog[std::size_t(i)], THistorySearchThread::kMaxListedPerLog) << i;
    EXPECT_EQ(inLog.back(), 0);
}

} // namespace
