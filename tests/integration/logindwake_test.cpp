// logind's sleep signal through a real bus: a private dbus-daemon stands in for the system bus,
// and a connection of the test's own owns logind's name and says the machine has woken.
#include "platform/WakeWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

QDBusMessage PrepareForSleep(bool start)
{
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                QStringLiteral("org.freedesktop.login1.Manager"),
                                                QStringLiteral("PrepareForSleep"));
    m << start;
    return m;
}

} // namespace

TEST(LogindWake, TheSleepSignalOfLogindAloneWakes)
{
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"),
               QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted(10000)) << "dbus-daemon is missing: ./setup.sh test installs it";
    QByteArray address;
    while (!address.endsWith('\n') && bus.waitForReadyRead(10000))
        address += bus.readAllStandardOutput();
    address = address.trimmed();
    ASSERT_FALSE(address.isEmpty());
    // Read when the program first asks for the system bus, which is in this test.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);

    QDBusConnection logind =
        QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("logind"));
    ASSERT_TRUE(logind.isConnected());
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    QDBusConnection impostor =
        QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("impostor"));
    ASSERT_TRUE(impostor.isConnected());

    TWakeWatcher::TSources sources;
    sources.network = false;
    sources.clock = nullptr;
    TWakeWatcher watcher(sources);
    ASSERT_TRUE(watcher.ListeningToLogind());
    EXPECT_FALSE(watcher.WatchingTheClocks());
    QSignalSpy woke(&watcher, &TWakeWatcher::woke);

    // Another program's signal of the same name: routed (or not) before the bus answers its
    // sender's next call, so before logind's own below.
    ASSERT_TRUE(impostor.send(PrepareForSleep(false)));
    ASSERT_TRUE(
        impostor.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")));
    ASSERT_TRUE(logind.send(PrepareForSleep(true)));
    ASSERT_TRUE(logind.send(PrepareForSleep(false)));
    ASSERT_TRUE(woke.wait(10000));
    EXPECT_EQ(woke.count(), 1) << "only logind's wake, once";

    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
    bus.kill();
    bus.waitForFinished(10000);
}
