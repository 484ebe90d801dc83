#include "platform/TerminationWatcher.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn {
namespace {

int g_pipe[2] = {-1, -1};
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe work here: one byte into the pipe, read on the window thread.
extern "C" void onTerminate(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
}

} // namespace

TTerminationWatcher::TTerminationWatcher(QObject* parent) : QObject(parent)
{
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        [[maybe_unused]] const ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
        emit terminationRequested();
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // SIGHUP too: a terminal or a plain window-manager session that closes sends it, and the
    // default would end the program without saving.
    for (const int signal : kTerminationSignals)
        ::sigaction(signal, &sa, nullptr);
}

TTerminationWatcher::~TTerminationWatcher()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    for (const int signal : kTerminationSignals)
        ::sigaction(signal, &sa, nullptr);
}

} // namespace vorn
