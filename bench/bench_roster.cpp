// A roster of 10,000 watched users in the real main window, with the console's queue list
// attached, and what the window thread spends on it. Each Vorn benchmark lets the window thread
// run its pending events inside the timed part, so the list views' own work counts too.
//
// PollPass: the "/whois" of every entry put on the command queue. WhoisReply: one reply line
// applied to the entry it names, the last one in display order (the longest walk for a lookup
// in order). Rename: an entry renamed so that it moves from one end of the sorted list to the
// other. ExitSave: Vorn.ini written with the whole roster, as at exit; run it on the file system
// Vorn.ini lives on (VORN_BENCH_DIR, else the current folder): on tmpfs the sync is free.
//
// The Floor benchmarks do the least the same step needs, on plain containers: the queue's texts
// in a vector, the reply interpreter alone, the entry moved in a vector, the file's bytes
// written once with QSaveFile.
#include "app/ExitSave.h"
#include "app/Roster.h"
#include "app/ui/Composition.h"
#include "app/ui/MainUnit.h"
#include "app/ui/ToolbarPositions.h"
#include "config/NameOrder.h"
#include "config/Settings.h"
#include "gateway/CommandQueue.h"
#include "gateway/Gateway.h"
#include "gateway/Routing.h"
#include "gateway/ui/ConsoleUnit.h"
#include "replies/Whois.h"

#include <QApplication>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vorn {
namespace {

constexpr int kRosterSize = 10000;

QString benchFolder()
{
    const char* env = std::getenv("VORN_BENCH_DIR");
    return env ? QString::fromLocal8Bit(env) : QDir::currentPath();
}

// Names as people type them: mixed case, digits, many with a Warcraft III gateway.
QByteArray rosterName(int i)
{
    static const char* const stems[] = {"Grunt",    "peon",    "Arthas",  "sylvanas", "Thrall",
                                        "jaina",    "Illidan", "tyrande", "Kael",     "uther",
                                        "MalGanis", "rexxar",  "Cairne",  "vol_jin",  "Anubarak"};
    static const char* const gateways[] = {"", "@Northrend", "@Azeroth", "@Lordaeron", ""};
    QByteArray n = stems[i % 15];
    n += QByteArray::number((i * 7919) % 100000);
    n += gateways[(i / 15) % 5];
    return n;
}

// The real main window with its console, its roster loaded as at start, shown.
struct Program
{
    QTemporaryDir dir{benchFolder() + QStringLiteral("/vorn-bench-XXXXXX")};
    std::unique_ptr<TProgram> program;
    TMainForm* form = nullptr;
    std::unique_ptr<TConsoleForm> console;

    Program()
    {
        if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("lock")))
            throw std::runtime_error("cannot make a temporary folder");
        TSettings s;
        s.Gateway = "127.0.0.1";
        s.Sounds = false;
        CurrentSettings().Assign(s);
        TProgramOptions o;
        o.iniPath = dir.filePath(QStringLiteral("Vorn.ini"));
        o.lockDir = dir.filePath(QStringLiteral("lock"));
        o.gatewayPort = 1; // never connected
        program = std::make_unique<TProgram>(o);
        form = &program->MainForm();
        if (!program->Create())
            throw std::runtime_error("the main window did not start");
        console = std::make_unique<TConsoleForm>(&form->CommandQueue());
        form->SetConsoleForm(console.get());
        for (int i = 0; i < kRosterSize; ++i)
            form->LoadEntry(rosterName(i));
        form->show();
        console->show();
        QApplication::processEvents();
    }
    TRosterModel& Roster() { return form->Roster(); }
    QString IniPath() const { return dir.filePath(QStringLiteral("Vorn.ini")); }
};

Program* shared = nullptr;

// Before the application object goes, while the windows can still be taken down.
void dropProgram()
{
    delete shared;
    shared = nullptr;
    CurrentSettings().Assign(TSettings{});
}

Program& program()
{
    if (!shared) {
        shared = new Program;
        qAddPostRoutine(dropProgram);
    }
    return *shared;
}

void BM_PollPass(benchmark::State& state)
{
    Program& p = program();
    TCommandQueue& queue = p.form->CommandQueue();
    for (auto _ : state) {
        p.form->Gateway().PollPass();
        QApplication::processEvents();
        state.PauseTiming();
        if (queue.Count() != kRosterSize + 1)
            state.SkipWithError("the poll pass did not queue every entry");
        queue.Clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PollPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PollPassFloor(benchmark::State& state)
{
    const QList<QByteArray> names = program().Roster().Names();
    for (auto _ : state) {
        std::vector<TCommandEntry> queue;
        std::uint64_t id = 1;
        for (const QByteArray& name : names)
            queue.push_back(TCommandEntry{"/whois " + name, CommandKind::Program, id++});
        queue.push_back(TCommandEntry{kControlMarker, CommandKind::Control, id++});
        benchmark::DoNotOptimize(queue.data());
    }
}
BENCHMARK(BM_PollPassFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two lines that leave the entry online, then away, and again: no online notice in between.
const QByteArray kReplies[] = {
    "1018 INFO \"%1 is using Warcraft III The Frozen Throne in the channel Clan Vorn.\"",
    "1018 INFO \"%1 is away (back in 5 minutes)\"",
};

QByteArray replyFor(int which, const QByteArray& name)
{
    QByteArray line = kReplies[which];
    return line.replace("%1", name);
}

void BM_WhoisReply(benchmark::State& state)
{
    Program& p = program();
    // Named in other letter case than the roster has it, as the gateway may answer.
    const QByteArray name = p.Roster().At(p.Roster().Count() - 1).name.toUpper();
    const QByteArray lines[] = {replyFor(0, name), replyFor(1, name)};
    int which = 0;
    for (auto _ : state) {
        TReplyContext context{"/whois", name};
        p.program->Events().InterpretWhois(lines[which], context, TDialect::Classic);
        QApplication::processEvents();
        which ^= 1;
    }
    if (p.Roster().At(p.Roster().Count() - 1).place != "channel: Clan Vorn")
        state.SkipWithError("the reply was not applied to the entry");
}
BENCHMARK(BM_WhoisReply)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WhoisReplyFloor(benchmark::State& state)
{
    const QByteArray name = program().Roster().At(kRosterSize - 1).name;
    const QByteArray lines[] = {replyFor(0, name), replyFor(1, name)};
    TWhoisFields fields{TPresence::Online, "unknown", {}, {}, {}};
    int which = 0;
    for (auto _ : state) {
        fields = InterpretWhoisLine(lines[which], fields).fields;
        benchmark::DoNotOptimize(fields);
        which ^= 1;
    }
}
BENCHMARK(BM_WhoisReplyFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The first entry renamed to sort last, and back: each step moves an entry across the whole
// list, as the in-place editor commits it.
void BM_Rename(benchmark::State& state)
{
    Program& p = program();
    TRosterModel& roster = p.Roster();
    const QByteArray first = roster.At(0).name;
    const QByteArray last = "zzz" + first;
    bool atEnd = false;
    for (auto _ : state) {
        const int row = atEnd ? roster.Count() - 1 : 0;
        roster.setData(roster.index(row), QString::fromLatin1(atEnd ? first : last), Qt::EditRole);
        QApplication::processEvents();
        atEnd = !atEnd;
    }
    if (roster.FindEntry(atEnd ? last : first) != (atEnd ? roster.Count() - 1 : 0))
        state.SkipWithError("the renamed entry is not where it sorts");
}
BENCHMARK(BM_Rename)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenameFloor(benchmark::State& state)
{
    std::vector<TRosterEntry> entries;
    for (int i = 0; i < kRosterSize; ++i)
        entries.push_back(program().Roster().At(i));
    const QByteArray first = entries.front().name;
    const QByteArray last = "zzz" + first;
    bool atEnd = false;
    for (auto _ : state) {
        const auto from = atEnd ? entries.end() - 1 : entries.begin();
        TRosterEntry e = std::move(*from);
        e.name = atEnd ? first : last;
        entries.erase(from);
        const auto to = std::upper_bound(
            entries.begin(), entries.end(), e.name,
            [](const QByteArray& n, const TRosterEntry& x) { return NameLess(n, x.name); });
        entries.insert(to, std::move(e));
        atEnd = !atEnd;
    }
}
BENCHMARK(BM_RenameFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

TExitState exitState(Program& p)
{
    return TExitState{p.Roster().Names(), QList<QByteArray>{},
                      QRect(p.form->x(), p.form->y(), p.form->width(), p.form->height()),
                      TBToolbarPositions(p.form)};
}

void BM_ExitSave(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state)
        SaveExitState(p.IniPath(), exitState(p));
    // A counter here would be missing from the other rows, which the CSV output refuses.
    state.SetLabel(QByteArray::number(QFileInfo(p.IniPath()).size() / 1024).toStdString() + " KiB");
}
BENCHMARK(BM_ExitSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExitSaveFloor(benchmark::State& state)
{
    Program& p = program();
    SaveExitState(p.IniPath(), exitState(p));
    QFile file(p.IniPath());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the saved file");
    const QByteArray bytes = file.readAll();
    const QString path = p.dir.filePath(QStringLiteral("Floor.ini"));
    for (auto _ : state) {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            state.SkipWithError("cannot write the file");
    }
}
BENCHMARK(BM_ExitSaveFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vorn
