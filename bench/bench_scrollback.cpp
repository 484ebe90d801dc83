// A chat window's scrollback: the last whispers of a history log read from its end, against
// reading the whole log. The argument is the log's size in MB; the end alone should cost the
// same at every size, and bytes_read stay flat.
#include "conversations/HistoryColours.h"
#include "conversations/HistoryTail.h"
#include "formats/RtfParser.h"
#include "formats/RtfWriter.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace vorn {
namespace {

TRtfDocument conversation(int n)
{
    const QString stamp = QStringLiteral("2004-05-01 09:%1").arg(n % 60, 2, 10, QLatin1Char('0'));
    TRtfDocument doc = HistoryDocument();
    doc.paragraphs = {
        {{{QStringLiteral("---------------"), HistoryReceived, false, 0},
          {QStringLiteral(" "), HistoryDefault, false, 0},
          {stamp, HistorySent, false, 0},
          {QStringLiteral(" "), HistoryDefault, false, 0},
          {QStringLiteral("---------------"), HistoryReceived, false, 0}},
         0},
        {{}, 0},
    };
    for (int i = 0; i < 3; ++i) {
        doc.paragraphs.append(
            {{{QStringLiteral("me (") + stamp + QLatin1Char(')'), HistorySpeaker, true, 0}}, 0});
        doc.paragraphs.append(
            {{{QStringLiteral("anyone up for a game? http://example.com/x {x} \\o/"), HistorySent,
               false, 0}},
             160});
        doc.paragraphs.append({{{QStringLiteral("\u017baneta (") + stamp + QLatin1Char(')'),
                                 HistorySpeaker, true, 0}},
                               0});
        doc.paragraphs.append({{{QStringLiteral("za pi\u0119\u0107 minut \u2013 caf\u00e9 \u20ac"),
                                 HistoryReceived, false, 0}},
                               160});
    }
    return doc;
}

// A log file of whole conversations, as appending them one by one would leave it.
const QString& historyLog(int megabytes)
{
    static QTemporaryDir dir;
    static QHash<int, QString> paths;
    QString& path = paths[megabytes];
    if (!path.isEmpty())
        return path;
    QByteArray log = WriteRtf(conversation(0));
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024;
    for (int n = 1; log.size() < target; ++n) {
        log.chop(3); // "}\r\n"
        log += "\\par \r\n" + WriteRtfBody(conversation(n)) + "}\r\n";
    }
    path = dir.filePath(QString::number(megabytes));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

class TCountingFile : public QFile
{
public:
    using QFile::QFile;
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = QFile::readData(data, maxSize);
        bytesRead += std::max<qint64>(n, 0);
        return n;
    }
};

void BM_ReadLastWhispers(benchmark::State& state)
{
    const QString& path = historyLog(static_cast<int>(state.range(0)));
    qint64 bytesRead = 0;
    for (auto _ : state) {
        TCountingFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            state.SkipWithError("cannot open the log");
        const QList<TLoggedEntry> entries = ReadLastWhispers(file, kScrollbackWhispers);
        benchmark::DoNotOptimize(entries);
        bytesRead = file.bytesRead;
    }
    state.counters["bytes_read"] = static_cast<double>(bytesRead);
}
BENCHMARK(BM_ReadLastWhispers)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

// The baseline: the same answer from the whole log, as a reader of it all would find it.
void BM_LastWhispersOfTheWholeLog(benchmark::State& state)
{
    const QString& path = historyLog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open the log");
        const QList<TLoggedEntry> entries =
            LastWhispers(LoggedEntries(ParseRtf(file.readAll())), kScrollbackWhispers);
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_LastWhispersOfTheWholeLog)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
