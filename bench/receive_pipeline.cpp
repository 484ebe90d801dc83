// The receive pipeline end to end: a loopback gateway logs the real main window in, then sends a
// flood of gateway lines as fast as the socket takes them. Measured: the time from the first
// byte sent until every line is in the console log and the last one has been routed and
// applied to the roster, and the longest gap between two ticks of a 1 ms timer on the window
// thread meanwhile, against the longest gap of the same timer over an idle second before the
// flood. The floor of the rate is a plain read loop over the same kind of socket that only cuts
// the stream at CR LF.
//
// With --whisper-bytes N the flood is one whisper from a stranger whose text is N bytes of one
// unbroken word (the worst text to lay out), then the marker reply; its chat window and the
// console are shown, and the probe runs on for a moment after the marker so that their paint
// counts too. Measured: the longest gap of the probe.
//
// Prints one line of figures to stdout; bench/measure_pipeline.sh runs it several times.
#include "app/Roster.h"
#include "app/ui/Composition.h"
#include "app/ui/MainUnit.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "gateway/Gateway.h"
#include "gateway/ui/ConsoleUnit.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vorn;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

QByteArray Watched(int i)
{
    return "Watched" + QByteArray::number(i);
}

// The flood: whois replies (each after the echo of its command, as the gateway sends them),
// whispers from watched users and from a stranger, keep-alives and channel noise. No line
// repeats the one before it, so every line is logged.
struct Flood
{
    QByteArray bytes;
    int lines = 0;
    // Named by the last line alone, a whois reply that sets it online.
    QByteArray lastWatched = QByteArrayLiteral("LastOfTheFlood");
};

Flood MakeFlood(int lines, int roster)
{
    Flood f;
    const auto add = [&f](const QByteArray& line) {
        f.bytes += line;
        f.bytes += "\r\n";
        ++f.lines;
    };
    // Twenty lines a round: four whois replies, a whisper, two keep-alives, the rest channel
    // traffic. The round is cut short where the flood ends, before its last reply.
    const int body = lines - 2;
    for (int i = 0; f.lines < body; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray p = "Player" + QByteArray::number(i % 5000);
        const QByteArray q = "Peon" + QByteArray::number(i % 3000);
        const QByteArray a = Watched((i * 4) % roster);
        const QByteArray b = Watched((i * 4 + 1) % roster);
        const QByteArray c = Watched((i * 4 + 2) % roster);
        const QByteArray d = Watched((i * 4 + 3) % roster);
        const QByteArray whisperer = i % 4 == 3 ? QByteArray("Stranger") : Watched(i % 3);
        const QList<QByteArray> round = {
            "/whois " + a,
            "1018 INFO \"" + a + " is using Warcraft III The Frozen Throne in the channel Clan " +
                n + ".\"",
            "1002 JOIN " + p + " 0010 [W3XP]",
            "/whois " + b,
            "1019 ERROR \"That user is not logged on.\"",
            "1005 TALK " + p + " 0010 \"anyone for 2v2? " + n + '"',
            "2000 NULL",
            "1003 LEAVE " + p + " 0010",
            "/whois " + c,
            "1018 INFO \"" + c + " is using Warcraft III Reign of Chaos in game ladder " + n +
                ".\"",
            "1002 JOIN " + q + " 0010 [WAR3]",
            "1005 TALK " + q + " 0010 \"gl hf\"",
            "1004 WHISPER " + whisperer + " 0010 \"are you up for a game tonight? " + n + '"',
            "1003 LEAVE " + q + " 0010",
            "/whois " + d,
            "1018 INFO \"" + d + " is away (back in 5 minutes)\"",
            "1023 EMOTE " + p + " 0010 \"waves\"",
            "2000 NULL",
            "1001 USER " + q + " 0010 [WAR3]",
            "1005 TALK " + p + " 0010 \"gg " + n + '"',
        };
        for (const QByteArray& line : round) {
            if (f.lines == body)
                break;
            add(line);
        }
    }
    add("/whois " + f.lastWatched);
    add("1018 INFO \"" + f.lastWatched + " is using Warcraft III in the channel Last.\"");
    return f;
}

Flood MakeLongWhisper(int bytes)
{
    Flood f;
    const auto add = [&f](const QByteArray& line) {
        f.bytes += line;
        f.bytes += "\r\n";
        ++f.lines;
    };
    add("1004 WHISPER Stranger 0010 \"" + QByteArray(bytes, 'x') + '"');
    add("/whois " + f.lastWatched);
    add("1018 INFO \"" + f.lastWatched + " is using Warcraft III in the channel Last.\"");
    return f;
}

// A listening socket on 127.0.0.1 that serves one client.
class Listener
{
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(a.sin_port);
    }
    ~Listener()
    {
        if (client_ >= 0)
            ::close(client_);
        ::close(fd_);
    }
    quint16 Port() const { return port_; }
    int Accept()
    {
        client_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_;
    }
    // Reads until the bytes received so far end with tail.
    bool ReadUntil(const QByteArray& tail)
    {
        QByteArray got;
        char buffer[256];
        while (!got.endsWith(tail)) {
            const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            got.append(buffer, n);
        }
        return true;
    }
    bool SendAll(const QByteArray& bytes)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const ssize_t n =
                ::send(client_, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += n;
        }
        return true;
    }

private:
    int fd_ = -1;
    int client_ = -1;
    quint16 port_ = 0;
};

int Connect(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("cannot connect to the loopback listener");
    return fd;
}

// The floor: recv into a buffer, count the CR LF pairs, nothing else.
double FloorSeconds(const Flood& flood)
{
    Listener listener;
    Clock::time_point start;
    std::thread server([&] {
        listener.Accept();
        start = Clock::now();
        listener.SendAll(flood.bytes);
    });
    const int fd = Connect(listener.Port());
    static char buffer[64 * 1024];
    int lines = 0;
    bool cr = false;
    while (lines < flood.lines) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        const char* p = buffer;
        const char* const end = buffer + n;
        if (cr && *p == '\n')
            ++lines;
        while (p < end) {
            const void* found = std::memchr(p, '\r', size_t(end - p));
            if (found == nullptr)
                break;
            p = static_cast<const char*>(found) + 1;
            if (p < end && *p == '\n')
                ++lines;
        }
        cr = end[-1] == '\r';
    }
    const Clock::time_point done = Clock::now();
    server.join();
    ::close(fd);
    if (lines != flood.lines)
        throw std::runtime_error("the floor read loop lost lines");
    return Seconds(done - start);
}

struct VornResult
{
    double seconds = 0;
    double longestGapMs = 0;
    double idleGapMs = 0;
    int logged = 0;
};

// shown: the console is shown, and the probe runs on for a moment after the last line.
VornResult VornRun(const Flood& flood, int roster, bool shown)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("lock")))
        throw std::runtime_error("cannot make a temporary folder");
    TSettings s;
    s.Gateway = "127.0.0.1";
    s.Sounds = false;
    CurrentSettings().Assign(s);

    Listener listener;
    TProgramOptions o;
    o.iniPath = dir.filePath(QStringLiteral("Vorn.ini"));
    o.lockDir = dir.filePath(QStringLiteral("lock"));
    o.gatewayPort = listener.Port();
    auto program = std::make_unique<TProgram>(o);
    TMainForm* form = &program->MainForm();
    if (!program->Create())
        throw std::runtime_error("the main window did not start");
    auto console = std::make_unique<TConsoleForm>(&form->CommandQueue());
    form->SetConsoleForm(console.get());
    for (int i = 0; i < roster; ++i)
        form->LoadEntry(Watched(i));
    form->LoadEntry(flood.lastWatched);
    form->show();
    if (shown)
        console->show();
    const int lastRow = form->Roster().FindEntry(flood.lastWatched);

    std::atomic<bool> online{false};
    std::atomic<bool> failed{false};
    Clock::time_point start;
    std::thread server([&] {
        listener.Accept();
        if (!listener.ReadUntil("c\r\nanonymous\r\n") || !listener.SendAll("2010 NAME bench\r\n")) {
            failed = true;
            return;
        }
        while (!online && !failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        start = Clock::now();
        if (!listener.SendAll(flood.bytes))
            failed = true;
    });

    QEventLoop loop;
    Clock::time_point done;
    QObject::connect(
        &form->Roster(), &QAbstractItemModel::dataChanged, &loop, [&](const QModelIndex& from) {
            if (from.row() == lastRow && form->Roster().At(lastRow).presence == TPresence::Online &&
                done == Clock::time_point()) {
                done = Clock::now();
                if (shown)
                    QTimer::singleShot(300, &loop, &QEventLoop::quit);
                else
                    loop.quit();
            }
        });
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    Clock::time_point lastTick;
    Clock::duration longest{};
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const Clock::time_point now = Clock::now();
        if (!online && program->Events().ShownLoginState() == LoginState::Online) {
            online = true;
            lastTick = now;
            return;
        }
        if (online && lastTick != Clock::time_point())
            longest = std::max(longest, now - lastTick);
        lastTick = now;
        if (failed)
            loop.quit();
    });
    // The floor of the stall: the same probe over an idle second of the shown window.
    Clock::duration idleLongest{};
    {
        QEventLoop idle;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        Clock::time_point last = Clock::now();
        QObject::connect(&tick, &QTimer::timeout, &idle, [&] {
            const Clock::time_point now = Clock::now();
            idleLongest = std::max(idleLongest, now - last);
            last = now;
        });
        tick.start();
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    probe.start();
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    form->Gateway().Start();
    loop.exec();
    probe.stop();
    // The ticks from the one before the end to the end count too.
    if (done != Clock::time_point() && !shown)
        longest = std::max(longest, done - lastTick);

    VornResult r;
    r.logged = console->Log().Count();
    const bool finished = done != Clock::time_point();
    failed = failed || !finished;
    server.join();
    program.reset();
    console.reset();
    CurrentSettings().Assign(TSettings{});
    if (!finished)
        throw std::runtime_error("the flood was not all routed in time");
    r.seconds = Seconds(done - start);
    r.longestGapMs = std::chrono::duration<double, std::milli>(longest).count();
    r.idleGapMs = std::chrono::duration<double, std::milli>(idleLongest).count();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lines = 200000;
    int roster = 500;
    int whisperBytes = 0;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--lines"))
            lines = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--roster"))
            roster = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--whisper-bytes"))
            whisperBytes = args[i + 1].toInt();
    }
    if (lines < 100 || roster < 10) {
        std::fprintf(stderr, "usage: %s [--lines N>=100] [--roster N>=10] [--whisper-bytes N]\n",
                     argv[0]);
        return 2;
    }
    try {
        if (whisperBytes > 0) {
            const Flood flood = MakeLongWhisper(whisperBytes);
            const VornResult vorn = VornRun(flood, roster, true);
            if (vorn.logged != flood.lines + 1) {
                std::fprintf(stderr, "logged %d lines of %d\n", vorn.logged, flood.lines + 1);
                return 1;
            }
            std::printf("whisper_bytes=%d vorn_s=%.6f longest_gap_ms=%.2f idle_gap_ms=%.2f\n",
                        whisperBytes, vorn.seconds, vorn.longestGapMs, vorn.idleGapMs);
            return 0;
        }
        const Flood flood = MakeFlood(lines, roster);
        const double floor = FloorSeconds(flood);
        const VornResult vorn = VornRun(flood, roster, false);
        // The login's own line comes first.
        if (vorn.logged != flood.lines + 1) {
            std::fprintf(stderr, "logged %d lines of %d\n", vorn.logged, flood.lines + 1);
            return 1;
        }
        std::printf("lines=%d bytes=%lld floor_s=%.6f floor_lps=%.0f vorn_s=%.6f vorn_lps=%.0f "
                    "longest_gap_ms=%.2f idle_gap_ms=%.2f\n",
                    flood.lines, static_cast<long long>(flood.bytes.size()), floor,
                    flood.lines / floor, vorn.seconds, flood.lines / vorn.seconds,
                    vorn.longestGapMs, vorn.idleGapMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "receive_pipeline: %s\n", e.what());
        return 1;
    }
    return 0;
}
