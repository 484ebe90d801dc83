#pragma once

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

// Header only, with Qt Widgets alone: the start-up benchmark's baseline program uses it too,
// and must load no more libraries than any small Qt program does.
namespace vorn {

// With the environment variable VORN_QUIT_WHEN_SHOWN set, the first time `window` is on screen
// (exposed and painted) this writes to stderr how long the process has been running, library
// loading included, and ends the process at once: no shutdown or save follows, so that the
// process's run time, as a timing tool sees it, is its start-up. Without the variable it does
// nothing. Call it before the window is first shown.
class TQuitWhenShown : public QObject
{
public:
    static void InstallIfAsked(QWidget* window)
    {
        if (qEnvironmentVariableIsSet("VORN_QUIT_WHEN_SHOWN"))
            new TQuitWhenShown(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget's window handle exists once it is shown, and it is exposed only later.
        if (watched == parent() && event->type() == QEvent::Show) {
            if (QWindow* handle = static_cast<QWidget*>(watched)->windowHandle()) {
                watched->removeEventFilter(this);
                handle->installEventFilter(this);
            }
        } else if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // Queued, so that the window has painted itself by then.
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::fprintf(stderr, "shown after %.0f ms\n", SecondsSinceStart() * 1000.0);
                    std::fflush(stderr);
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit TQuitWhenShown(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    // The kernel gives the start in clock ticks (10 ms) since boot: a rough figure, for a look.
    static double SecondsSinceStart()
    {
        char stat[1024] = {};
        std::FILE* f = std::fopen("/proc/self/stat", "r");
        if (f == nullptr)
            return -1;
        const std::size_t n = std::fread(stat, 1, sizeof stat - 1, f);
        std::fclose(f);
        stat[n] = '\0';
        // The name in parentheses may hold spaces; the fields after it start with the third.
        const char* at = std::strrchr(stat, ')');
        unsigned long long startTicks = 0;
        for (int field = 2; at != nullptr && field < 22; ++field)
            at = std::strchr(at + 1, ' ');
        if (at == nullptr || std::sscanf(at + 1, "%llu", &startTicks) != 1)
            return -1;
        timespec now{};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9 -
               double(startTicks) / double(::sysconf(_SC_CLK_TCK));
    }
};

} // namespace vorn
