// How soon the program shows that the gateway has closed a logged-in connection, at the real
// timings: a scripted classic gateway, an anonymous login and three watched users. Each round
// waits for the login and for its poll pass to be over (the poll timer running), hangs up from
// the gateway's side and stamps the moment the shown login state leaves Online; the next round
// begins with the program's own reconnection. The stamp is taken where the state is shown (the
// tray's tip follows every change): a reconnection on loopback can go through Offline and back
// to Online in well under a millisecond, which looking now and then would miss.
//
//   vorn_bench_retry [ROUNDS]     5 rounds unless told
//
// Prints one line per round to stdout: "round=N dropped_ms=... reconnected_s=..." (the time
// from the hang-up until the shown state left Online, and until the gateway accepted the next
// connection); a drop not shown within the guard is printed as "inf" and ends the run with an
// error. Uses only what older builds of the program also have, so that
// bench/measure_retry.sh can build it against one of them for the figure before.
#include "app/GatewayEvents.h"
#include "app/ui/Composition.h"
#include "app/ui/MainUnit.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "gateway/Gateway.h"
#include "support/LoopbackGateway.h"
#include "support/Recorders.h"
#include "support/RunUntil.h"
#include "support/TestMainForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

using namespace vorn;
using namespace vorn::test;
using Clock = std::chrono::steady_clock;
using vorn::bench::RunUntil;
using namespace std::chrono_literals;

namespace {

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A tray that tells of every update, as the program makes it.
class TStampingTray : public RecordingTray
{
public:
    void Update(const QIcon& icon, const QString& tip) override
    {
        RecordingTray::Update(icon, tip);
        if (updated)
            updated();
    }
    std::function<void()> updated;
};

int Run(int rounds)
{
    LoopbackGateway gateway;
    gateway.SetScript([](const QByteArray& line) -> QList<QByteArray> {
        if (line == "anonymous")
            return {"2010 NAME bench"};
        if (line.startsWith("/whois "))
            return {line, "1019 ERROR \"That user is not logged on.\""};
        return {};
    });
    TSettings s;
    s.Gateway = "127.0.0.1";
    s.Sounds = false;
    CurrentSettings().Assign(s);

    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    TStampingTray tray;
    const std::unique_ptr<TProgram> program = MakeTestProgram(dir.path(), &tray, gateway.Port());
    if (!program->Create())
        throw std::runtime_error("the program did not start");
    TMainForm& form = program->MainForm();
    for (const char* name : {"grubby@northrend", "Mr.Anderson", "Zer0.Cool"})
        form.LoadEntry(name);
    const auto online = [&] { return program->Events().ShownLoginState() == LoginState::Online; };
    bool armed = false;
    std::optional<Clock::time_point> left; // the first time shown other than Online once armed
    tray.updated = [&] {
        if (armed && !left && !online())
            left = Clock::now();
    };

    // A build that does not watch for the drop sees it when the response timer runs out after
    // the next pass's first command: allow for the whole poll interval and that timer, and more.
    const TTimings t = Timings();
    const auto guard = std::chrono::milliseconds(t.pollIntervalMs + t.responseTimeoutMs) + 60s;

    program->Gateway().Start();
    for (int round = 1; round <= rounds; ++round) {
        if (!RunUntil(online, 60s))
            throw std::runtime_error("round " + std::to_string(round) + ": no login");
        // The pass's control marker leaves after the pause that follows its last /whois; the
        // poll timer starts then, and nothing more is sent until it runs out.
        if (!RunUntil([&] { return program->Gateway().PollTimerActive(); }, 60s))
            throw std::runtime_error("round " + std::to_string(round) + ": the pass did not end");
        const int connection = gateway.Connections();
        left.reset();
        armed = true;
        const Clock::time_point hungUp = Clock::now();
        gateway.Disconnect();
        // Looking as well covers a change that no tray update follows.
        const auto seen = [&] {
            if (!left && !online())
                left = Clock::now();
            return left.has_value();
        };
        if (!RunUntil(seen, guard)) {
            for (const LoopbackGateway::Line& l : gateway.Lines())
                std::fprintf(stderr, "%+9.1f ms  connection %d  %s\n", Ms(l.at - hungUp),
                             l.connection, l.text.constData());
            // A figure still, for the median: a drop never shown is the slowest there is.
            std::printf("round=%d dropped_ms=inf reconnected_s=inf\n", round);
            std::fflush(stdout);
            throw std::runtime_error("round " + std::to_string(round) +
                                     ": the drop was not shown within " +
                                     std::to_string(guard.count() / 1000) + " s");
        }
        armed = false;
        const Clock::time_point shown = *left;
        if (!RunUntil([&] { return gateway.Connections() > connection; }, guard))
            throw std::runtime_error("round " + std::to_string(round) + ": no reconnection");
        const Clock::time_point reconnected = Clock::now();
        std::printf("round=%d dropped_ms=%.1f reconnected_s=%.2f\n", round, Ms(shown - hungUp),
                    Ms(reconnected - hungUp) / 1000);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool ok = true;
    const QStringList args = QCoreApplication::arguments();
    const int rounds = args.size() > 1 ? args.at(1).toInt(&ok) : 5;
    if (!ok || rounds < 1) {
        std::fprintf(stderr, "usage: %s [ROUNDS]\n", argv[0]);
        return 2;
    }
    try {
        const int rc = Run(rounds);
        CurrentSettings().Assign(TSettings{});
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "retry_latency: %s\n", e.what());
        return 1;
    }
}
