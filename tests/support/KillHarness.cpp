/*
 * Starts a child program, lets it write for a while, ends it with SIGKILL and hands what it had
 * reported to the caller's check. Run makes one calibration run that times five saves, then draws
 * each kill's delay from nothing up to twice the cycle it measured. Both kinds go through RunOne,
 * whose local Child ends the process and closes the pipe on each way out. The child's output flows
 * through Read into pending, and TakeLine cuts it into lines and counts the saves.
 */
#include "support/KillHarness.h"

#include <QFile>
#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vorn::test {
namespace {

using Clock = std::chrono::steady_clock;

// Far longer than a child takes to start or to write once; only a broken child meets it.
constexpr std::chrono::seconds kPatience{20};

} // namespace

// A value that is set but is not a number gives seed 0, not the fallback.
std::uint32_t KillSeed(std::uint32_t fallback)
{
    return qEnvironmentVariableIsSet("VORN_KILL_SEED")
               ? qEnvironmentVariable("VORN_KILL_SEED").toUInt()
               : fallback;
}

// A value that is not a number gives 0, and Run then makes the calibration run alone.
int KillCount()
{
    return qEnvironmentVariableIsSet("VORN_KILLS") ? qEnvironmentVariableIntValue("VORN_KILLS")
                                                   : 200;
}

// An empty file and one that cannot be opened give the same result.
QByteArray FileContents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string KillHarness::Point::Where() const
{
    return "kill " + std::to_string(index) + " after " + std::to_string(delay.count()) + " us";
}

void KillHarness::RecordProperties() const
{
    ::testing::Test::RecordProperty("kills", kills_);
    ::testing::Test::RecordProperty("seed", std::to_string(seed_));
}

// A running child with its standard output on a pipe.
struct KillHarness::Child
{
    // -1 while there is no process to reap. The destructor must test it, as kill(-1) signals every
    // process the caller may signal.
    pid_t pid = -1;
    int out = -1;
    QByteArray pending;
    int lastSaved = -1;
    int saves = 0;

    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
    }

    bool Start(const QString& program, const QStringList& arguments)
    {
        int fds[2];
        // Close-on-exec keeps both ends out of the child; only the copy on its standard output
        // stays. With the write end closed here too, Read meets the end once the child is gone.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        std::vector<QByteArray> args{QFile::encodeName(program)};
        for (const QString& a : arguments)
            args.push_back(QFile::encodeName(a));
        // These point into the buffers of args, so args must be complete by now and outlive the
        // spawn.
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out = fds[0];
        // posix_spawn may leave anything in pid when it fails, and the destructor would kill that.
        if (spawned != 0)
            pid = -1;
        return spawned == 0;
    }

    enum class Got
    {
        Data,
        Nothing, // within the timeout
        End      // of its output: it has gone
    };
    Got Read(std::chrono::milliseconds timeout)
    {
        pollfd p{out, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(timeout.count()));
        // An interrupted wait is no end: WaitFor works out the time left and reads again.
        if (ready < 0 && errno == EINTR)
            return Got::Nothing;
        if (ready == 0)
            return Got::Nothing;
        char buffer[4096];
        const ssize_t n = ready < 0 ? -1 : ::read(out, buffer, sizeof buffer);
        if (n <= 0)
            return Got::End;
        pending.append(buffer, n);
        return Got::Data;
    }

    // The next whole line printed, if there is one.
    bool TakeLine(QByteArray& line)
    {
        // A partial line stays in pending until its rest comes; otherwise "saved 12" cut after the
        // 1 would count as version 1.
        const qsizetype end = pending.indexOf('\n');
        if (end < 0)
            return false;
        line = pending.left(end);
        pending.remove(0, end + 1);
        if (line.startsWith("saved ")) {
            lastSaved = line.mid(6).toInt();
            ++saves;
        }
        return true;
    }

    bool WaitFor(const std::function<bool(const QByteArray&)>& wanted)
    {
        // One deadline for the whole wait, so a child that goes on printing other lines cannot
        // extend it.
        const auto deadline = Clock::now() + kPatience;
        QByteArray line;
        for (;;) {
            // Stops at the wanted line and leaves later ones in pending: if "ready" and "saved 0"
            // come in one read, the next call still finds the save.
            while (TakeLine(line)) {
                if (wanted(line))
                    return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || Read(left) == Got::End)
                return false;
        }
    }

    // Kills it and reads what it printed before it died. True when the kill is what ended it.
    bool Kill()
    {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        // The pipe keeps what the child wrote before it died. After a timed kill nothing has been
        // read since "ready", so the saves are counted here.
        while (Read(std::chrono::milliseconds(1000)) == Got::Data) {
        }
        QByteArray line;
        while (TakeLine(line)) {
        }
        // A child that had already exited keeps its own exit status, so the late signal does not
        // pass for the cause.
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

KillHarness::KillHarness(QString program, QStringList arguments, std::uint32_t seed)
    : program_(std::move(program)), arguments_(std::move(arguments)), seed_(seed)
{}

// With savesToWait above 0 it waits for that many saves and sets cycle_; otherwise it sleeps for
// delay after "ready".
bool KillHarness::RunOne(std::chrono::microseconds delay, int savesToWait, Point& point)
{
    Child child;
    if (!child.Start(program_, arguments_)) {
        error_ = "cannot start " + program_.toStdString();
        return false;
    }
    if (!child.WaitFor([](const QByteArray& l) { return l == "ready"; })) {
        error_ = "the child did not get ready";
        return false;
    }
    const auto ready = Clock::now();
    if (savesToWait > 0) {
        if (!child.WaitFor([&](const QByteArray&) { return child.saves >= savesToWait; })) {
            error_ = "the child did not save";
            return false;
        }
        // The mean over the saves: 5 in 10000 us make a cycle of 2000 us, and Run then draws
        // delays from 0 to 4000 us.
        cycle_ = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - ready) /
                 savesToWait;
    } else {
        std::this_thread::sleep_until(ready + delay);
    }
    // The time measured replaces the one drawn, since a sleep can end late.
    point.delay = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - ready);
    if (!child.Kill()) {
        error_ = "the child ended by itself";
        return false;
    }
    point.lastSaved = child.lastSaved;
    return true;
}

bool KillHarness::Run(int kills, const Check& check)
{
    std::mt19937 random(seed_);
    // The check sees this run too, under index -1, but kills_ does not count it.
    Point calibration{-1, {}, -1};
    if (!RunOne({}, 5, calibration) || !check(calibration))
        return false;
    maxDelay_ = 2 * cycle_;
    std::uniform_int_distribution<std::int64_t> draw(0, maxDelay_.count());
    for (int i = 0; i < kills; ++i) {
        Point point{i, std::chrono::microseconds(draw(random)), -1};
        if (!RunOne(point.delay, 0, point))
            return false;
        ++kills_;
        // Still -1 when the kill came before the child had printed a whole "saved" line.
        if (point.lastSaved < 0)
            ++beforeFirstSave_;
        if (!check(point))
            return false;
    }
    return true;
}

std::string KillHarness::Summary() const
{
    return std::to_string(kills_) + " kills (seed " + std::to_string(seed_) + "), delays up to " +
           std::to_string(maxDelay_.count()) + " us, a write cycle " +
           std::to_string(cycle_.count()) + " us; " + std::to_string(beforeFirstSave_) +
           " before the child's first write returned";
}

} // namespace vorn::test
