#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace vorn::bench {

// Runs the window thread's events until done() holds, looking every millisecond; false when
// guard ran out first. Whatever is timed is stamped where it happens (a model's signal, a
// worker), not here. Header only: the retry benchmark also builds against an older tree.
inline bool RunUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration guard)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + guard;
    if (done())
        return true;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || Clock::now() >= deadline)
            loop.quit();
    });
    tick.start();
    loop.exec();
    return done();
}

} // namespace vorn::bench
