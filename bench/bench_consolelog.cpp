// The console log is never trimmed, so what a line costs is what weeks of running cost.
// Append: a million gateway lines into the log, with bytes/line the heap the log holds per
// line and overhead/line what it holds beyond the line's own bytes. RowText: turning one row
// into the text a view draws. NewLine: one received line in the shown console window, its
// layout and repaint included, for a short and a long log; equal times mean the window's cost
// does not grow with the log.
#include "bench/support/GatewayLines.h"
#include "gateway/CommandQueue.h"
#include "gateway/ConsoleLog.h"
#include "gateway/ui/ConsoleLogView.h"
#include "gateway/ui/ConsoleUnit.h"
#include "platform/ui/DarkPalette.h"

#include <QApplication>
#include <QTime>
#include <benchmark/benchmark.h>
#include <random>

namespace vorn {
namespace {

void BM_ConsoleLogAppend(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QList<QByteArray>& lines = bench::SampleGatewayLines();
    double memory = 0;
    double text = 0;
    for (auto _ : state) {
        auto* log = new TConsoleLogModel;
        for (int i = 0; i < n; ++i)
            log->Append(lines[i % lines.size()], QTime(0, 0).addSecs(i));
        benchmark::DoNotOptimize(log->Count());
        state.PauseTiming();
        memory = double(log->MemoryBytes());
        text = double(log->TextBytes());
        delete log;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bytes/line"] = memory / n;
    state.counters["text/line"] = text / n;
    state.counters["overhead/line"] = (memory - text) / n;
    state.counters["MB"] = memory / (1024 * 1024);
}
BENCHMARK(BM_ConsoleLogAppend)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ConsoleLogRowText(benchmark::State& state)
{
    static TConsoleLogModel log;
    const QList<QByteArray>& lines = bench::SampleGatewayLines();
    if (log.Count() == 0)
        for (int i = 0; i < 1000000; ++i)
            log.Append(lines[i % lines.size()], QTime(0, 0).addSecs(i));
    std::mt19937 random(1);
    for (auto _ : state) {
        const QModelIndex index = log.index(int(random() % 1000000));
        benchmark::DoNotOptimize(log.data(index, Qt::DisplayRole));
        benchmark::DoNotOptimize(log.data(index, TConsoleLogModel::ColourRole));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleLogRowText);

void BM_ConsoleNewLine(benchmark::State& state)
{
    TCommandQueue queue;
    TConsoleForm form(&queue);
    const QList<QByteArray>& lines = bench::SampleGatewayLines();
    for (int i = 0; i < int(state.range(0)); ++i)
        form.Log().Append(lines[i % lines.size()], QTime(0, 0).addSecs(i));
    form.show();
    QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        form.Log().Append(lines[i++ % lines.size()], QTime(12, 0));
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleNewLine)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A row's colour as the console draws it, every kind of line in turn: on the light palette
// (argument 0) the colours are readable as they are, on the dark one (1) each is made so.
void BM_ConsoleLineColour(benchmark::State& state)
{
    QPalette view = state.range(0) == 0 ? QApplication::palette() : DarkPalette();
    view.setColor(QPalette::Base, view.color(QPalette::Button));
    std::size_t i = 0;
    for (auto _ : state) {
        const TConsoleColour c = kConsoleColours[i++ % std::size(kConsoleColours)];
        benchmark::DoNotOptimize(ConsoleLineColour(ConsoleRgb(c), view));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleLineColour)->Arg(0)->Arg(1);

} // namespace
} // namespace vorn
