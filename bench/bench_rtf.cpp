// Reading and writing history logs. The argument is the log's size in MB; equal MB/s across
// sizes (and the O(N) fit) shows the reader is linear.
#include "conversations/HistoryColours.h"
#include "formats/RtfParser.h"
#include "formats/RtfWriter.h"
#include "formats/ui/RtfExport.h"
#include "formats/ui/RtfReader.h"
#include "platform/ui/ShownColour.h"

#include <QGuiApplication>
#include <QHash>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace vorn {
namespace {

// Conversations differ only in their time stamp, so a log's size changes its length and not its
// mix of content. The last line holds Polish letters, a euro sign and an emoji, which takes the
// reader and writer beyond plain ASCII.
TRtfDocument conversation(int n)
{
    // The minute wraps and is padded to two digits: n = 7 gives 09:07, and n = 60 gives 09:00
    // again. The stamp's length therefore stays the same for each n.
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
        {{{QStringLiteral("me (") + stamp + QLatin1Char(')'), HistorySpeaker, true, 0}}, 0},
        {{{QStringLiteral("anyone up for a game? {x} \\o/"), HistorySent, false, 0}}, 160},
        {{{QStringLiteral("Żaneta (") + stamp + QLatin1Char(')'), HistorySpeaker, true, 0}}, 0},
        {{{QStringLiteral("za pięć minut, muszę coś zjeść – café € 😀"), HistoryReceived, false, 0}},
         160},
    };
    return doc;
}

// A log of whole conversations, as appending them one by one would leave it.
const QByteArray& historyLog(int megabytes)
{
    // Kept for the life of the process, since the benchmark library may call one benchmark several
    // times while it settles the iteration count. The returned reference points into this hash,
    // and a later call with a new size may move its entries, so finish with one log before asking
    // for another.
    static QHash<int, QByteArray> logs;
    QByteArray& log = logs[megabytes];
    if (!log.isEmpty())
        return log;
    // The first conversation is written as a complete document; the later ones add only their
    // bodies inside it.
    log = WriteRtf(conversation(0));
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024;
    // The log is closed again at the end of each round, so the loop can stop after any of them. It
    // ends at or just past the target, by less than one round's text.
    for (int n = 1; log.size() < target; ++n) {
        log.chop(3); // "}\r\n"
        log += "\\par \r\n" + WriteRtfBody(conversation(n)) + "}\r\n";
    }
    return log;
}

void BM_ParseRtf(benchmark::State& state)
{
    const QByteArray& log = historyLog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TRtfDocument doc = ParseRtf(log);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * log.size());
    // The fit uses the real byte count, as the log can run slightly over the megabytes asked for.
    state.SetComplexityN(log.size());
    state.counters["conversations"] = static_cast<double>(log.count("\\par \r\n") + 1);
}
BENCHMARK(BM_ParseRtf)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ReadRtfIntoTextDocument(benchmark::State& state)
{
    const QByteArray& log = historyLog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new document each time, so building and destroying it is part of the measured time.
        QTextDocument doc;
        ReadRtf(doc, log);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * log.size());
    state.SetComplexityN(log.size());
}
BENCHMARK(BM_ReadRtfIntoTextDocument)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_WriteRtfFromTextDocument(benchmark::State& state)
{
    const QByteArray& log = historyLog(static_cast<int>(state.range(0)));
    QTextDocument doc;
    // Read once before the loop, so only the writing is timed. The rate below is still per byte of
    // the source log, not of the output.
    ReadRtf(doc, log);
    for (auto _ : state) {
        QByteArray written = WriteRtf(doc, HistoryColours());
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * log.size());
}
BENCHMARK(BM_WriteRtfFromTextDocument)->Arg(5)->Unit(benchmark::kMillisecond);

// The log's colours as a dark ground shows them: what a view on a dark theme reads.
const TShowColour kOnDark = [](const QColor& c) { return ShownColour(c, QColor(42, 42, 42)); };
const TShowColour kOnLight = [](const QColor& c) { return ShownColour(c, QColor(Qt::white)); };

void BM_ReadRtfShownOnADarkGround(benchmark::State& state)
{
    const QByteArray& log = historyLog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        ReadRtf(doc, log, true, kOnDark);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * log.size());
}
BENCHMARK(BM_ReadRtfShownOnADarkGround)->Arg(5)->Unit(benchmark::kMillisecond);

// A theme switch while the browser shows a long log: every run in the new theme's colour.
void BM_ShowFileColoursAtAThemeSwitch(benchmark::State& state)
{
    const QByteArray& log = historyLog(static_cast<int>(state.range(0)));
    QTextDocument doc;
    ReadRtf(doc, log, true, kOnLight);
    bool dark = false;
    for (auto _ : state) {
        // Flipped before the call: the document starts in light colours, so the first pass goes to
        // dark, the second back to light, and no pass repeats the ground already shown.
        dark = !dark;
        ShowFileColours(doc, dark ? kOnDark : kOnLight);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * log.size());
}
BENCHMARK(BM_ShowFileColoursAtAThemeSwitch)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
