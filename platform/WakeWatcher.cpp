/*
 * Reduces sleep and network events to two signals, woke and networkBack. The constructor chooses
 * the sources: logind's sleep signal, a timer that samples the clocks when that signal could not
 * be connected, and the reachability backend if one loads. Each source ends in a slot that decides
 * whether to emit.
 */
#include "platform/WakeWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QNetworkInformation>
#include <utility>

namespace vorn {
namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");

} // namespace

bool NetworkCameBack(int before, int now)
{
    using R = QNetworkInformation::Reachability;
    const auto offline = [](int r) { return r == int(R::Disconnected) || r == int(R::Local); };
    // Unknown on either side gives false. Disconnected to Site or Online is a return; Site to
    // Online is not, as Site already counts as a network.
    return offline(before) && !offline(now) && now != int(R::Unknown);
}

TWakeWatcher::TWakeWatcher(TSources sources, QObject* parent)
    : QObject(parent), clock_(std::move(sources.clock))
{
    if (sources.logind) {
        QDBusConnection bus = QDBusConnection::systemBus();
        // Only logind itself: the match names it as the sender, so another program on the bus
        // cannot make the connection drop by sending the same signal.
        logind_ = bus.isConnected() && bus.interface() != nullptr &&
                  bus.interface()->isServiceRegistered(kLogindService).value() &&
                  bus.connect(kLogindService, QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"),
                              QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)));
    }
    if (!logind_ && clock_) {
        clockTimer_.setInterval(sources.clockIntervalMs);
        connect(&clockTimer_, &QTimer::timeout, this, &TWakeWatcher::CheckClocks);
        // The result of this first sample is dropped: nobody can be connected to woke yet.
        detector_.Sample(clock_());
        clockTimer_.start();
    }
    if (sources.network &&
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation* info = QNetworkInformation::instance();
        // Read before any change arrives, because no change from the initial Unknown would count
        // as a return.
        reachability_ = int(info->reachability());
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability r) { ReachabilityChanged(int(r)); });
    }
}

void TWakeWatcher::PrepareForSleep(bool start)
{
    if (!start)
        emit woke();
}

void TWakeWatcher::ReachabilityChanged(int reachability)
{
    // Stored even when nothing is emitted, so Disconnected, Unknown, Online gives no networkBack:
    // the last step starts from Unknown.
    const int before = std::exchange(reachability_, reachability);
    if (NetworkCameBack(before, reachability))
        emit networkBack();
}

void TWakeWatcher::CheckClocks()
{
    if (clock_ && detector_.Sample(clock_()))
        emit woke();
}

} // namespace vorn
