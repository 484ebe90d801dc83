// Searching every history log, as a whole process:
//
//   vorn_bench_search write FOLDER MEGABYTES USERS   writes FOLDER/history/, a log per user of
//                                                    whole conversations as closing chat
//                                                    windows one after another leave them; one
//                                                    log is a quarter of the whole, a few others
//                                                    are long, most short
//   vorn_bench_search endless FOLDER MEGABYTES      writes FOLDER/history/Endless, a log of one
//                                                    paragraph without end, as a damaged or
//                                                    hostile file may be
//   vorn_bench_search search FOLDER TEXT             the search of all logs on its worker, as the
//                                                    window runs it, until it has finished
//
// "search" prints the time from the start of the search to its end, the matches and the bytes
// read; the resident set of the process is what the search holds, as no log is read whole.
#include "conversations/ChatStamp.h"
#include "conversations/HistoryColours.h"
#include "conversations/HistoryFileList.h"
#include "conversations/HistoryLog.h"
#include "conversations/HistorySearchThread.h"
#include "formats/RtfWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vorn {
namespace {

// Whispers of a few words to a few lines, a few with characters beyond Windows-1252, and some
// with words that RTF's control words hold too (par, red, line, tab).
const QStringList& Sayings()
{
    static const QStringList sayings = {
        QStringLiteral("hi"),
        QStringLiteral("anyone up for a game? {x} \\o/"),
        QStringLiteral("sure, give me five minutes, I need to finish this map first"),
        QStringLiteral("za pięć minut, muszę coś zjeść – café € 😀"),
        QStringLiteral("gg, that was close. Next time I will not rush the expansion so early, "
                       "my mains were far too weak to hold the middle of the map"),
        QStringLiteral("lol"),
        QStringLiteral("can you host? my router is acting up again tonight"),
        QStringLiteral("Привет! Как дела?"),
        QStringLiteral("brb"),
        QStringLiteral("ok, joining the channel Clan Vorn now, see you there"),
        QStringLiteral("the party is at the red line, keep a tab on it"),
        QStringLiteral("Éclair says: the rendezvous is at the old mill"),
    };
    return sayings;
}

QString Stamp(int n, int minute)
{
    return QStringLiteral("2004-%1-%2 %3:%4")
        .arg(1 + n / 250 % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + n / 8 % 28, 2, 10, QLatin1Char('0'))
        .arg(n % 24, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

TRtfDocument Conversation(const QString& user, int n)
{
    TRtfDocument doc = HistoryDocument();
    const QString header = ConversationHeader(Stamp(n, 0));
    doc.paragraphs = {
        {{{header.left(15), HistoryReceived, false, 0},
          {QStringLiteral(" "), HistoryDefault, false, 0},
          {header.mid(16, 16), HistorySent, false, 0},
          {QStringLiteral(" "), HistoryDefault, false, 0},
          {header.right(15), HistoryReceived, false, 0}},
         0},
        {{}, 0},
    };
    const QStringList& sayings = Sayings();
    const int entries = 10 + n * 7 % 33;
    for (int e = 0; e < entries; ++e) {
        const bool mine = (n + e) % 3 == 0;
        const QString speaker = mine ? QStringLiteral("Me") : user;
        doc.paragraphs.append(
            {{{speaker + QStringLiteral(" (") + Stamp(n, e).right(5) + QLatin1Char(')'),
               HistorySpeaker, true, 0}},
             0});
        doc.paragraphs.append({{{sayings[(n * 13 + e * 7) % sayings.size()],
                                 mine ? HistorySent : HistoryReceived, false, 0}},
                               160});
    }
    return doc;
}

// The log of a user, of about bytes, appended as AddConversation appends (checked against it for
// the first conversations) but in memory.
QByteArray Log(const QString& user, qsizetype bytes, int& conversations)
{
    QByteArray log = WriteRtf(Conversation(user, conversations++));
    for (int i = 1; log.size() < bytes; ++i, ++conversations) {
        const TRtfDocument next = Conversation(user, conversations);
        const QByteArray expected =
            i < 3 ? AppendRtfConversation(log, WriteRtf(next)) : QByteArray();
        // In place: a copy of the log per conversation would take quadratic time.
        log.chop(3);
        log += "\\par \r\n";
        log += WriteRtfBody(next);
        log += "}\r\n";
        if (i < 3 && log != expected) {
            std::fprintf(stderr, "the log differs from the program's append\n");
            std::exit(1);
        }
    }
    return log;
}

int Write(const QString& folder, int megabytes, int users)
{
    const QString history = folder + QStringLiteral("/history");
    QDir().mkpath(history);
    // User i's share falls as 1 / (1 + i % 40): a few long logs, many short; and the first
    // user's log is a quarter of the whole, longer than anything a search may hold.
    const auto weight = [users](int i) {
        double others = 0;
        for (int j = 1; j < users; ++j)
            others += 1.0 / (1 + j % 40);
        return i == 0 ? others / 3 : 1.0 / (1 + i % 40);
    };
    double weights = 0;
    for (int i = 0; i < users; ++i)
        weights += weight(i);
    const double total = double(megabytes) * 1024 * 1024;
    qint64 written = 0;
    int conversations = 0;
    for (int i = 0; i < users; ++i) {
        const QString user = QStringLiteral("Player%1@Azeroth").arg(i);
        const QByteArray log = Log(user, qsizetype(total * weight(i) / weights), conversations);
        QFile file(history + QLatin1Char('/') + HistoryFileName(user.toLatin1()));
        if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        written += log.size();
    }
    std::fprintf(stderr, "%s: %d logs, %lld bytes, %d conversations\n", qPrintable(history), users,
                 static_cast<long long>(written), conversations);
    return 0;
}

int WriteEndless(const QString& folder, int megabytes)
{
    const QString history = folder + QStringLiteral("/history");
    QDir().mkpath(history);
    QFile file(history + QStringLiteral("/Endless"));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    QByteArray head = WriteRtf(HistoryDocument());
    head.chop(3); // the closing brace
    file.write(head);
    const QByteArray piece =
        QByteArray("the party went on \\'e9 and on \\u8364? {\\b and} ").repeated(1000);
    const qint64 total = qint64(megabytes) * 1024 * 1024;
    while (file.size() < total)
        file.write(piece);
    file.write("\\par }\r\n");
    std::fprintf(stderr, "%s: %lld bytes in one paragraph\n", qPrintable(file.fileName()),
                 static_cast<long long>(file.size()));
    return 0;
}

int Search(const QString& folder, const QString& text)
{
    const QString history = folder + QStringLiteral("/history");
    QElapsedTimer clock;
    clock.start();
    QList<THistorySearchLog> logs;
    qint64 bytes = 0;
    for (const THistoryFileEntry& entry : HistoryFileEntries(HistoryLogFiles(history))) {
        const QString path = history + QLatin1Char('/') + entry.fileName;
        logs.append({entry.shown, entry.fileName, path});
        bytes += QFileInfo(path).size();
    }
    THistorySearchThread search(logs, {text, false}, {});
    search.Resume();
    qsizetype listed = 0;
    qsizetype unread = 0;
    THistorySearchBatch batch;
    do {
        // As the window takes the batches: whenever it gets to them.
        search.WaitFinished(std::chrono::milliseconds(20));
        batch = search.Take();
        listed += batch.hits.size();
        for (const THistorySearchHit& hit : batch.hits)
            unread += hit.error.isEmpty() ? 0 : 1;
    } while (!batch.finished);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("search_ms=%.1f matches=%lld listed=%lld unread=%lld logs=%lld mb=%.1f\n", ms,
                static_cast<long long>(batch.matches), static_cast<long long>(listed),
                static_cast<long long>(unread), static_cast<long long>(logs.size()),
                double(bytes) / (1024 * 1024));
    return unread == 0 ? 0 : 1;
}

} // namespace
} // namespace vorn

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 2 ? argv[1] : "";
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == "write" && argc == 5)
        return vorn::Write(folder, std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "endless" && argc == 4)
        return vorn::WriteEndless(folder, std::atoi(argv[3]));
    if (mode == "search" && argc == 4)
        return vorn::Search(folder, QString::fromLocal8Bit(argv[3]));
    std::fprintf(
        stderr,
        "usage: %s write FOLDER MEGABYTES USERS | endless FOLDER MEGABYTES | search FOLDER TEXT\n",
        argv[0]);
    return 2;
}
