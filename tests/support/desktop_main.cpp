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
#include <spawn.h>
#include <sys/stat.h>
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

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A display number of this process's own: tests run side by side.
    const int display = 200 + int(::getpid() % 700);
    const QByteArray name = ":" + QByteArray::number(display);
    const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(display);
    const pid_t xvfb =
        Spawn({"Xvfb", name.constData(), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    struct stat st = {};
    if (xvfb < 0 || !PollFor([&] { return ::stat(socket.constData(), &st) == 0; })) {
        std::fprintf(stderr,
                     "desktop tests: Xvfb did not start on %s (./setup.sh test "
                     "installs xvfb and openbox)\n",
                     name.constData());
        Stop(xvfb);
        return 1;
    }
    ::setenv("DISPLAY", name.constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const pid_t wm = Spawn({"openbox"});
    if (wm < 0 || !PollFor(WindowManagerRunning)) {
        std::fprintf(stderr, "desktop tests: openbox did not start on %s\n", name.constData());
        Stop(wm);
        Stop(xvfb);
        return 1;
    }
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
