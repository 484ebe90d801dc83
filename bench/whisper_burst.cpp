// What a burst of whispers from distinct names outside the roster costs the real program: the
// resident memory it adds and how long the window thread goes without answering, from the
// first whisper until every one of them has been read and a few seconds after.
//
//   vorn_bench_burst [NAMES]    default 5000
//
// The program runs in this process against the scripted loopback gateway, as the integration
// tests run it; a 10 ms timer on the window thread records the longest interval between two of
// its ticks. Prints one line of key=value figures to stdout.
#include "app/GatewayEvents.h"
#include "app/ui/Composition.h"
#include "app/ui/MainUnit.h"
#include "config/Settings.h"
#include "conversations/ui/ChatWindows.h"
#include "gateway/Gateway.h"
#include "support/LoopbackGateway.h"
#include "support/TestMainForm.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace vorn;
using namespace vorn::test;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the window thread's events until done() holds or guard runs out.
bool RunUntil(const std::function<bool()>& done, Clock::duration guard)
{
    const Clock::time_point deadline = Clock::now() + guard;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || Clock::now() >= deadline)
            loop.quit();
    });
    tick.start();
    if (!done())
        loop.exec();
    return done();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int names = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;

    QTemporaryDir dir;
    TSettings s;
    s.Gateway = "127.0.0.1";
    s.User = "vornbench";
    CurrentSettings().Assign(s);
    LoopbackGateway server;
    std::unique_ptr<TProgram> program = MakeTestProgram(dir.path(), nullptr, server.Port());
    if (!program->Create()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    program->MainForm().show();
    program->MainForm().Gateway().Start();
    if (!RunUntil([&] { return server.Received(1) == "c\r\nanonymous\r\n"; }, 30s)) {
        std::fprintf(stderr, "no login\n");
        return 1;
    }
    server.SendLine("2010 NAME tester");
    if (!RunUntil([&] { return program->Events().ShownLoginState() == LoginState::Online; }, 30s)) {
        std::fprintf(stderr, "not online\n");
        return 1;
    }
    int read = 0;
    QObject::connect(&program->Events(), &TGatewayEvents::lineReceived, &app,
                     [&read](const QByteArray& line) {
                         if (line.startsWith("1004 WHISPER burst"))
                             ++read;
                     });
    // Settle: the start-up's own windows and caches are not the burst's.
    RunUntil([] { return false; }, 1s);

    const double before = ResidentMb();
    double peak = before;
    Clock::duration longest{};
    Clock::time_point last = Clock::now();
    QTimer gauge;
    gauge.setTimerType(Qt::PreciseTimer);
    gauge.setInterval(10);
    QObject::connect(&gauge, &QTimer::timeout, &app, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        peak = std::max(peak, ResidentMb());
    });
    gauge.start();

    const Clock::time_point start = Clock::now();
    for (int i = 0; i < names; ++i)
        server.SendLine("1004 WHISPER burst" + QByteArray::number(i) +
                        " 0010 \"hello from a name you never saw\"");
    const bool all = RunUntil([&] { return read == names; }, 20min);
    const double readS = std::chrono::duration<double>(Clock::now() - start).count();
    RunUntil([] { return false; }, 5s); // what the windows do once they are there
    peak = std::max(peak, ResidentMb());
    const double after = ResidentMb();
    gauge.stop();
    const int windows = int(program->ChatWindows().Windows().size());

    std::printf("names=%d read=%d all=%d read_s=%.1f before_mb=%.1f after_mb=%.1f peak_mb=%.1f "
                "growth_mb=%.1f longest_gap_ms=%.1f windows=%d\n",
                names, read, all ? 1 : 0, readS, before, after, peak, peak - before,
                std::chrono::duration<double, std::milli>(longest).count(), windows);
    std::fflush(stdout);
    // Tearing thousands of windows down is not what is measured.
    std::_Exit(all ? 0 : 1);
}
