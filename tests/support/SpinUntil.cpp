/*
 * Two polling loops that differ in whether the thread's Qt events run between checks. Both ask
 * done() before looking at the deadline, so a condition that already holds succeeds even with a
 * guard of zero.
 */
#include "SpinUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <thread>

namespace vorn::test {

bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds guard)
{
    const QDeadlineTimer deadline(guard);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents returns at once when nothing is waiting, so this pause keeps the loop from
        // using a whole core.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds guard)
{
    const QDeadlineTimer deadline(guard);
    for (int round = 0; !done(); ++round) {
        if (deadline.hasExpired())
            return false;
        // Most waits end within microseconds; only a long one is worth giving the processor up.
        if (round < 1000)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

} // namespace vorn::test
