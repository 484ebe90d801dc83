// The desktop tests' main: a display of their own (Xvfb) with a real window manager (openbox),
// since focus, activation and minimising are the window manager's to decide and the offscreen
// platform decides them otherwise. Both are started before the application and ended after.
#include <QApplication>
#include <QByteArray>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

pid_t Spawn(const std::vector<const char*>& argv)
{
    pid_t pid = -1;
    std::vector<char*> args;
    for (const char* a : argv)
        args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// Polls, as waiting for another program's start has no event to wait on here; bounded.
bool PollFor(const std::function<bool()>& ready)
{
    for (int i = 0; i < 200; ++i) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool WindowManagerRunning()
{
    // openbox announces itself on the root window once it manages the screen.
    FILE* p = ::popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
    if (!p)
        return false;
    char line[256] = {};
    const bool found =
        std::fgets(line, sizeof line, p) != nullptr && std::strstr(line, "window id") != nullptr;
    ::pclose(p);
    return found;
}

// A display of its own with the window manager on it, named in DISPLAY; false, with nothing left
// running, when either does not come up.
bool StartDisplay(pid_t& xvfb, pid_t& wm)
{
    // Xvfb picks a free display itself and says which (-displayfd): tests run side by side,
    // and other programs may hold displays too.
    int pipeFds[2] = {-1, -1};
    if (::pipe(pipeFds) != 0)
        return false;
    const QByteArray fd = QByteArray::number(pipeFds[1]);
    xvfb = Spawn(
        {"Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ::close(pipeFds[1]);
    QByteArray number;
    if (xvfb >= 0) {
        pollfd p{pipeFds[0], POLLIN, 0};
        char c = 0;
        // Up to the line end, each byte within 10 s.
        while (::poll(&p, 1, 10000) == 1 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
    }
    ::close(pipeFds[0]);
    if (number.isEmpty()) {
        std::fprintf(stderr, "desktop tests: Xvfb did not start (./setup.sh test installs xvfb "
                             "and openbox)\n");
        Stop(xvfb);
        return false;
    }
    const QByteArray name = ":" + number;
    ::setenv("DISPLAY", name.constData(), 1);
    wm = Spawn({"openbox"});
    // An openbox that could not open the display has ended: no use waiting for it.
    bool ended = false;
    const auto settled = [&] {
        ended = ended || ::waitpid(wm, nullptr, WNOHANG) == wm;
        return ended || WindowManagerRunning();
    };
    if (wm < 0 || !PollFor(settled) || ended) {
        std::fprintf(stderr, "desktop tests: openbox did not start on %s\n", name.constData());
        if (ended)
            wm = -1; // reaped already
        Stop(wm);
        Stop(xvfb);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    pid_t xvfb = -1;
    pid_t wm = -1;
    // Xvfbs that start together now and then both take one display, and the window manager
    // then finds none there: a new display is tried.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt)
        started = StartDisplay(xvfb, wm);
    if (!started)
        return 1;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 1;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        result = RUN_ALL_TESTS();
    }
    Stop(wm);
    Stop(xvfb);
    return result;
}
