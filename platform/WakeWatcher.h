#pragma once

#include "platform/ClockJump.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace vorn {

// Whether the network has come back: reachability went from none (or only the local host) to
// some. Values are QNetworkInformation::Reachability's. Pure.
bool NetworkCameBack(int before, int now);

// Tells when the machine has woken from sleep and when the network has come back, so the
// connection can be made anew at once instead of when its timers run out.
//   Sleep: logind's PrepareForSleep(false) on the system bus; where there is no logind, a jump
//   between the boot-time and monotonic clocks, looked at every few seconds.
//   Network: QNetworkInformation's reachability, where the platform has a backend for it.
// The sources are the seam: tests deliver the events through the public slots, or give a clock
// of their own.
class TWakeWatcher : public QObject
{
    Q_OBJECT
public:
    struct TSources
    {
        bool logind = true;                               // listen on the system bus
        bool network = true;                              // load QNetworkInformation's backend
        std::function<TClockSample()> clock = ReadClocks; // used when logind is not there
        int clockIntervalMs = 5000;
    };

    TWakeWatcher(QObject* parent = nullptr) : TWakeWatcher(TSources{}, parent) {}
    explicit TWakeWatcher(TSources sources, QObject* parent = nullptr);

    bool ListeningToLogind() const { return logind_; }
    bool WatchingTheClocks() const { return clockTimer_.isActive(); }

public slots:
    // logind's signal: true as the machine goes to sleep, false when it has woken.
    void PrepareForSleep(bool start);
    void ReachabilityChanged(int reachability);
    void CheckClocks();

signals:
    void woke();
    void networkBack();

private:
    std::function<TClockSample()> clock_;
    TClockJumpDetector detector_;
    QTimer clockTimer_;
    bool logind_ = false;
    int reachability_ = 0; // Unknown
};

} // namespace vorn
