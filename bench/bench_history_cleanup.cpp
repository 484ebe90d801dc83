// What the start-up's clean-up of the history folder costs: one listing of a folder of n logs,
// with a kill's leftover beside one log in `every` (0: none, the usual start) that it removes. Run
// it on the file system the history lives on (the folder is taken from VORN_BENCH_DIR, else the
// current folder), with a cold cache too (echo 3 > /proc/sys/vm/drop_caches) for the first start
// after a boot.
#include "conversations/HistoryLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

QString benchFolder()
{
    const char* env = std::getenv("VORN_BENCH_DIR");
    return env ? QString::fromLocal8Bit(env) : QDir::currentPath();
}

void Touch(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    f.write("{\\rtf1 }");
}

void BM_HistoryCleanUp(benchmark::State& state)
{
    const int n = int(state.range(0));
    const int every = int(state.range(1));
    QTemporaryDir dir(benchFolder() + QStringLiteral("/vorn-bench-XXXXXX"));
    const QDir folder(dir.path());
    for (int i = 0; i < n; ++i)
        Touch(folder.filePath(QStringLiteral("Player%1#1234").arg(i)));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; every > 0 && i < n; i += every)
            Touch(folder.filePath(QStringLiteral(".Player%1#1234.Ab12Cd").arg(i)));
        state.ResumeTiming();
        vorn::RemoveHistoryTemporaries(dir.path());
    }
    if (folder.entryList(QDir::Files | QDir::Hidden).size() != n)
        state.SkipWithError("the clean-up left a temporary or took a log");
}
BENCHMARK(BM_HistoryCleanUp)
    ->ArgNames({"logs", "leftoverEvery"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 10})
    ->Unit(benchmark::kMillisecond);

} // namespace
