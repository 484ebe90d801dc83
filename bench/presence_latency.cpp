// How soon the roster shows a watched user who has logged in, with a roster of 50, at the
// program's real pacing and poll interval.
//
//   vorn_bench_presence pvpgn    a real bnetd (the tests' fixture) with an account for every
//                                roster name; the program logs in to its own account and asks
//                                the server to watch all 50. Once every /watch is answered (the
//                                poll pass of the login may still be under way), a chat user
//                                logs in as one of them, ten times: the time from the start of
//                                that login until the entry is Online, and from its logout
//                                until the entry is Offline.
//   vorn_bench_presence classic  a scripted classic gateway, every user offline. Waiting for
//                                ten logins to be polled would take half an hour, so it
//                                measures what the latency is made of instead: one real pass,
//                                the interval after it, and the cycle between two polls of the
//                                same entry. A login at a random moment is seen at the entry's
//                                next poll: after half a cycle on average, a whole one at worst.
//
// Prints one line of key=value figures to stdout; bench/measure_presence.sh runs both modes.
#include "app/GatewayEvents.h"
#include "app/Roster.h"
#include "app/ui/Composition.h"
#include "app/ui/MainUnit.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "gateway/Gateway.h"
#include "gateway/ui/ConsoleUnit.h"
#include "support/LoopbackGateway.h"
#include "support/PvpgnServer.h"
#include "support/PvpgnUser.h"
#include "support/RunUntil.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::test;
using Clock = std::chrono::steady_clock;
using vorn::bench::RunUntil;
using namespace std::chrono_literals;

namespace {

constexpr int kRoster = 50;
constexpr int kRounds = 10;
const QByteArray kOwnName = "vornbench";
const QByteArray kPassword = "benchpw";

QByteArray RosterName(int i)
{
    return QByteArray("ally") + (i < 9 ? "0" : "") + QByteArray::number(i + 1);
}

// The one that comes and goes: in the middle of the roster, so neither the first nor the last
// poll of a pass is its own.
const QByteArray kComer = RosterName(kRoster / 2);

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Pause(Clock::duration d)
{
    const Clock::time_point until = Clock::now() + d;
    RunUntil([until] { return Clock::now() >= until; }, d + 1s);
}

// The program as RunVorn builds it, with a console log, the real timings and the roster.
struct TVorn
{
    explicit TVorn(quint16 port)
    {
        if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("lock")))
            throw std::runtime_error("cannot make a temporary folder");
        TProgramOptions o;
        o.iniPath = dir.filePath(QStringLiteral("Vorn.ini"));
        o.lockDir = dir.filePath(QStringLiteral("lock"));
        o.gatewayPort = port;
        program = std::make_unique<TProgram>(o);
        form = &program->MainForm();
        if (!program->Create())
            throw std::runtime_error("the program did not start");
        console = std::make_unique<TConsoleForm>(&form->CommandQueue());
        form->SetConsoleForm(console.get());
        for (int i = 0; i < kRoster; ++i)
            form->LoadEntry(RosterName(i));
        form->show();
    }
    ~TVorn()
    {
        program.reset();
        console.reset();
    }
    bool LoggedIn() const { return program->Events().ShownLoginState() == LoginState::Online; }
    bool Queued(const QByteArray& prefix) const
    {
        const TCommandQueue& q = form->CommandQueue();
        for (int i = 0; i < q.Count(); ++i)
            if (q.At(i).text.startsWith(prefix))
                return true;
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<TProgram> program;
    TMainForm* form = nullptr;
    std::unique_ptr<TConsoleForm> console;
};

// Stamps every change of one roster entry's presence as the model announces it.
class TPresenceStamps
{
public:
    TPresenceStamps(TRosterModel& roster, const QByteArray& name)
        : roster_(roster), row_(roster.FindEntry(name))
    {
        if (row_ < 0)
            throw std::runtime_error("the entry is not in the roster");
        last_ = roster_.At(row_).presence;
        QObject::connect(&roster_, &QAbstractItemModel::dataChanged, &roster_,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             if (row_ < from.row() || row_ > to.row())
                                 return;
                             const TPresence p = roster_.At(row_).presence;
                             if (p == last_)
                                 return;
                             last_ = p;
                             changes_.push_back({Clock::now(), p});
                         });
    }
    TPresence Now() const { return roster_.At(row_).presence; }
    // The first change to p at or after since, if there is one.
    std::optional<Clock::time_point> FirstChangeTo(TPresence p, Clock::time_point since) const
    {
        for (const auto& [at, presence] : changes_)
            if (at >= since && presence == p)
                return at;
        return std::nullopt;
    }

private:
    TRosterModel& roster_;
    const int row_;
    TPresence last_;
    std::vector<std::pair<Clock::time_point, TPresence>> changes_;
};

int RunPvpgn()
{
    if (const QString missing = TPvpgnServer::Missing(); !missing.isEmpty())
        throw std::runtime_error(missing.toStdString());
    QList<TPvpgnAccount> accounts{{kOwnName, kPassword}};
    for (int i = 0; i < kRoster; ++i)
        accounts.append({RosterName(i), kPassword});
    TPvpgnServer server(accounts);
    QString error;
    if (!server.Start(&error))
        throw std::runtime_error(error.toStdString());

    TSettings s;
    s.Gateway = server.Address();
    s.Sounds = false;
    s.Anonymous = false;
    s.User = kOwnName;
    s.Password = kPassword;
    s.Dialect = TDialect::Pvpgn;
    CurrentSettings().Assign(s);

    TVorn vorn(kGatewayPort);
    TPresenceStamps comer(vorn.form->Roster(), kComer);
    const TConsoleLogModel& log = vorn.console->Log();
    QSet<QByteArray> watched;
    int scanned = 0;
    const auto scan = [&] {
        for (; scanned < log.Count(); ++scanned) {
            const QByteArrayView line = log.Line(scanned);
            const QByteArrayView head = "1018 INFO \"User ";
            const QByteArrayView tail = " added to your watch list.\"";
            if (line.startsWith(head) && line.endsWith(tail))
                watched.insert(line.sliced(head.size(), line.size() - head.size() - tail.size())
                                   .toByteArray()
                                   .toLower());
        }
    };

    const Clock::time_point start = Clock::now();
    vorn.program->Gateway().Start();
    if (!RunUntil([&] { return vorn.LoggedIn(); }, 60s))
        throw std::runtime_error("the program did not log in:\n" + server.Log().toStdString());
    const Clock::time_point loggedIn = Clock::now();
    // In place once the server has confirmed every name and no /watch is left to send.
    if (!RunUntil(
            [&] {
                scan();
                return watched.size() == kRoster && !vorn.Queued("/watch ");
            },
            20min))
        throw std::runtime_error("the watch list was not confirmed: " +
                                 std::to_string(watched.size()) + " of " + std::to_string(kRoster));
    const Clock::time_point inPlace = Clock::now();
    std::fprintf(stderr, "logged in after %.0f ms; watch list of %d in place %.1f s later\n",
                 Ms(loggedIn - start), kRoster, Ms(inPlace - loggedIn) / 1000);

    std::vector<double> online, onlineFromReply, offline;
    std::mt19937 random(std::random_device{}());
    int passDoneRound = -1;
    for (int round = 0; round < kRounds; ++round) {
        if (passDoneRound < 0 && vorn.program->Gateway().PollTimerActive())
            passDoneRound = round;
        std::atomic<bool> loginDone{false};
        std::atomic<bool> leave{false};
        std::atomic<bool> closed{false};
        bool loginOk = false;
        QString why;
        Clock::time_point t0, replied, left;
        // The user's own thread: the window thread keeps running the program's events meanwhile.
        // t0 is taken before the user connects: bnetd sends the watch notice before it writes
        // the user's "2010 NAME", so the login's reply is no earlier bound.
        std::thread user([&] {
            TPvpgnUser u(server.Address());
            t0 = Clock::now();
            loginOk = u.Login(kComer, kPassword, &why);
            replied = Clock::now();
            loginDone = true;
            while (loginOk && !leave)
                std::this_thread::sleep_for(1ms);
            left = Clock::now();
            u.Close();
            closed = true;
        });
        const bool seenOnline = RunUntil(
            [&] { return comer.Now() == TPresence::Online || (loginDone && !loginOk); }, 30s);
        RunUntil([&] { return loginDone.load(); }, 30s);
        leave = true;
        RunUntil([&] { return closed.load(); }, 30s);
        const bool seenOffline = RunUntil([&] { return comer.Now() == TPresence::Offline; }, 30s);
        user.join();
        if (!loginOk)
            throw std::runtime_error("the user's login failed: " + why.toStdString());
        const auto on = comer.FirstChangeTo(TPresence::Online, t0);
        const auto off = comer.FirstChangeTo(TPresence::Offline, left);
        if (!seenOnline || !on)
            throw std::runtime_error("round " + std::to_string(round + 1) +
                                     ": the entry did not turn Online");
        if (!seenOffline || !off)
            throw std::runtime_error("round " + std::to_string(round + 1) +
                                     ": the entry did not turn Offline");
        online.push_back(Ms(*on - t0));
        onlineFromReply.push_back(Ms(*on - replied));
        offline.push_back(Ms(*off - left));
        std::fprintf(stderr,
                     "round %d: online %.2f ms after the login began (%+.2f ms from the user's "
                     "login reply), offline %.2f ms after the logout\n",
                     round + 1, online.back(), onlineFromReply.back(), offline.back());
        // The next round starts clean: the details asked for at the notice are in, and the
        // login falls at a moment of the sender's pacing of its own.
        RunUntil([&] { return !vorn.Queued("/whois " + kComer); }, 60s);
        Pause(std::chrono::milliseconds(1000 + std::uniform_int_distribution<>(0, 2000)(random)));
    }
    if (passDoneRound < 0 && vorn.program->Gateway().PollTimerActive())
        passDoneRound = kRounds;
    std::fprintf(stderr, "the login's poll pass %s\n",
                 passDoneRound < 0
                     ? "was still under way at the end"
                     : ("was over by round " + std::to_string(passDoneRound + 1)).c_str());

    std::printf("roster=%d rounds=%d watch_ready_s=%.1f online_median_ms=%.2f online_max_ms=%.2f "
                "online_from_reply_median_ms=%.2f offline_median_ms=%.2f offline_max_ms=%.2f\n",
                kRoster, kRounds, Ms(inPlace - loggedIn) / 1000, Median(online),
                *std::max_element(online.begin(), online.end()), Median(onlineFromReply),
                Median(offline), *std::max_element(offline.begin(), offline.end()));
    return 0;
}

int RunClassic()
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

    TVorn vorn(gateway.Port());
    const QByteArray first = vorn.form->Roster().At(0).name;
    const auto whoisArrivals = [&](const QByteArray& name) {
        std::vector<Clock::time_point> at;
        for (const LoopbackGateway::Line& l : gateway.Lines())
            if (l.text == "/whois " + name)
                at.push_back(l.arrivedAt.value_or(l.at));
        return at;
    };
    const auto whoisCount = [&] {
        int n = 0;
        for (const QByteArray& l : gateway.LineTexts())
            n += l.startsWith("/whois ");
        return n;
    };

    vorn.program->Gateway().Start();
    if (!RunUntil([&] { return vorn.LoggedIn(); }, 60s))
        throw std::runtime_error("the program did not log in");
    // The control marker leaves after the pause that follows the pass's last /whois; the poll
    // timer starts then.
    Clock::time_point marker;
    if (!RunUntil(
            [&] {
                if (!vorn.program->Gateway().PollTimerActive())
                    return false;
                marker = Clock::now();
                return true;
            },
            20min))
        throw std::runtime_error("the poll pass did not end");
    const int passLines = whoisCount();
    if (passLines != kRoster)
        throw std::runtime_error("the pass sent " + std::to_string(passLines) + " /whois");
    std::fprintf(stderr, "pass of %d /whois over; waiting for the next pass\n", passLines);
    if (!RunUntil([&] { return whoisArrivals(first).size() >= 2; },
                  std::chrono::milliseconds(Timings().pollIntervalMs) + 60s))
        throw std::runtime_error("the next pass did not come");
    const std::vector<Clock::time_point> polls = whoisArrivals(first);
    const double passS = Ms(marker - polls[0]) / 1000;
    const double intervalS = Ms(polls[1] - marker) / 1000;
    const double cycleS = Ms(polls[1] - polls[0]) / 1000;
    std::fprintf(stderr, "pass %.1f s, interval %.1f s, cycle %.1f s\n", passS, intervalS, cycleS);
    std::printf("roster=%d pass_s=%.2f interval_s=%.2f cycle_s=%.2f expected_s=%.2f "
                "worst_s=%.2f\n",
                kRoster, passS, intervalS, cycleS, cycleS / 2, cycleS);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    if (mode != QLatin1String("pvpgn") && mode != QLatin1String("classic")) {
        std::fprintf(stderr, "usage: %s pvpgn|classic\n", argv[0]);
        return 2;
    }
    try {
        const int rc = mode == QLatin1String("pvpgn") ? RunPvpgn() : RunClassic();
        CurrentSettings().Assign(TSettings{});
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "presence_latency: %s\n", e.what());
        return 1;
    }
}
