// What saving a list at exit costs: EraseSection, Count, then one WriteString per entry, each a
// whole-file rewrite. Run it on the file system Vorn.ini lives on (the folder is taken from
// VORN_BENCH_DIR, else the current folder): on tmpfs every sync is free.
//
// BM_ListSave measures TIniFile as built. BM_Rewrite repeats the same sequence of files with the
// plain POSIX steps and a choice of sync, to show what the per-write flush adds.
#include "platform/IniFile.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

QString benchFolder()
{
    const char* env = std::getenv("VORN_BENCH_DIR");
    return env ? QString::fromLocal8Bit(env) : QDir::currentPath();
}

// Seconds per file rewrite; the sequence has n + 1 of them.
benchmark::Counter perWrite(int n)
{
    return benchmark::Counter(n + 1, benchmark::Counter::kIsIterationInvariantRate |
                                         benchmark::Counter::kInvert);
}

QByteArray entryName(int i)
{
    return "Player" + QByteArray::number(i) + "#1234";
}

void BM_ListSave(benchmark::State& state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir(benchFolder() + QStringLiteral("/vorn-bench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("Vorn.ini"));
    for (auto _ : state) {
        vorn::TIniFile ini(path);
        ini.EraseSection("Users");
        ini.WriteInteger("Users", "Count", n);
        for (int i = 0; i < n; ++i)
            ini.WriteString("Users", QByteArray::number(i), entryName(i));
        ini.UpdateFile();
    }
    state.counters["per_write"] = perWrite(n);
}
BENCHMARK(BM_ListSave)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

enum Sync
{
    None,
    DataSync,
    FullSync
};

void rewrite(const QByteArray& dir, const QByteArray& path, const QByteArray& content, Sync sync)
{
    const QByteArray tmp = dir + "/.Vorn.ini.bench";
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, content.constData(), std::size_t(content.size())) != content.size())
        throw std::runtime_error("write");
    if (sync == DataSync && ::fdatasync(fd) != 0)
        throw std::runtime_error("fdatasync");
    if (sync == FullSync && ::fsync(fd) != 0)
        throw std::runtime_error("fsync");
    ::close(fd);
    if (::rename(tmp.constData(), path.constData()) != 0)
        throw std::runtime_error("rename");
    if (sync == FullSync) {
        const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dfd);
        ::close(dfd);
    }
}

void BM_Rewrite(benchmark::State& state)
{
    const int n = int(state.range(0));
    const auto sync = Sync(state.range(1));
    QTemporaryDir tmp(benchFolder() + QStringLiteral("/vorn-bench-XXXXXX"));
    const QByteArray dir = QFile::encodeName(tmp.path());
    const QByteArray path = dir + "/Vorn.ini";
    for (auto _ : state) {
        QByteArray content = "[Users]\r\nCount=" + QByteArray::number(n) + "\r\n";
        rewrite(dir, path, content, sync);
        for (int i = 0; i < n; ++i) {
            content += QByteArray::number(i) + '=' + entryName(i) + "\r\n";
            rewrite(dir, path, content, sync);
        }
    }
    state.SetLabel(sync == None       ? "no sync"
                   : sync == DataSync ? "fdatasync file"
                                      : "fsync file+dir");
    state.counters["per_write"] = perWrite(n);
}
BENCHMARK(BM_Rewrite)
    ->ArgsProduct({{1000}, {None, DataSync, FullSync}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
