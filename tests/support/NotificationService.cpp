/*
 * Brings up a private D-Bus session bus from a configuration generated in a temporary folder and,
 * when asked, dunst on it, then inspects and drives dunst through the dunstctl command. The
 * constructor works in a fixed order: configurations, bus, address, service, name probe. It
 * returns at the first failure with error_ set and ready_ still false. The address that
 * dbus-daemon prints ties the rest together, since dunst, the probe and each dunstctl run reach
 * the bus through it.
 */
#include "support/NotificationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace vorn::test {

namespace {

// Never expiring: a notice stays until the test closes or clicks it.
const char* const kDunstConfig = R"([global]
    monitor = 0
    follow = none
    width = 360
    origin = top-right
    offset = 10x10
    font = DejaVu Sans 10
    history_length = 100
    idle_threshold = 0
    show_age_threshold = -1
    frame_width = 1
    markup = full
    format = "<b>%s</b>\n%b"
[urgency_low]
    timeout = 0
[urgency_normal]
    timeout = 0
[urgency_critical]
    timeout = 0
)";

// The file closes on return, which flushes it, so a process started afterwards can read the text.
bool WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// dunstctl wraps each value in an object: {"summary": {"data": "Hi"}} gives "Hi" for summary. A
// missing member gives an empty string, because QJson turns absent values into empty ones.
QString Field(const QJsonObject& notice, const char* name)
{
    return notice.value(QLatin1String(name)).toObject().value(QStringLiteral("data")).toString();
}

} // namespace

NotificationService::NotificationService(bool withService)
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    // With unix:dir= the daemon picks the socket's name in the folder itself, so the address is
    // known only from its output. The own="*" rule lets dunst take its service name on this bus.
    const QByteArray config = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                              "Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=" +
                              dir_.path().toUtf8() +
                              "</listen>\n  <auth>EXTERNAL</auth>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                              "  </policy>\n</busconfig>\n";
    const QString busConfig = dir_.filePath(QStringLiteral("bus.conf"));
    const QString dunstConfig = dir_.filePath(QStringLiteral("dunstrc"));
    if (!WriteFile(busConfig, config) || !WriteFile(dunstConfig, kDunstConfig)) {
        error_ = QStringLiteral("cannot write the configurations");
        return;
    }
    // With --nofork the daemon stays the very process that bus_ holds, so its state and
    // terminate() apply to it.
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + busConfig, QStringLiteral("--print-address"),
                QStringLiteral("--nofork")});
    // The wait ends on a complete line or on the daemon's exit; the last canReadLine() tells the
    // two apart.
    if (!bus_.waitForStarted() ||
        !QTest::qWaitFor([&] { return bus_.canReadLine() || bus_.state() != QProcess::Running; },
                         10000) ||
        !bus_.canReadLine()) {
        error_ = QStringLiteral("dbus-daemon did not start (./setup.sh test installs it)");
        return;
    }
    address_ = QString::fromUtf8(bus_.readLine().trimmed());
    if (!withService) {
        ready_ = true;
        return;
    }
    // Only the child's environment gets the private address. The test process keeps its own, and
    // dunst inherits DISPLAY from it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    dunst_.setProcessEnvironment(env);
    dunst_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dunst_.start(QStringLiteral("dunst"), {QStringLiteral("-config"), dunstConfig});
    if (!dunst_.waitForStarted()) {
        error_ = QStringLiteral("dunst did not start (./setup.sh test installs it)");
        return;
    }
    // Ready once it owns the service's name on the bus.
    QDBusConnection probe =
        QDBusConnection::connectToBus(address_, QStringLiteral("notification-service-probe"));
    // A started process has not necessarily claimed its name yet, so the bus is asked again and
    // again for up to 10 s.
    ready_ = QTest::qWaitFor(
        [&] {
            return probe.interface()
                ->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))
                .value();
        },
        10000);
    // Qt keeps named connections in a process-wide table. Left there, this one would be handed to
    // the next fixture, which asks for the same name on another bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service-probe"));
    if (!ready_)
        error_ = QStringLiteral("dunst did not take the notification service's name");
}

NotificationService::~NotificationService()
{
    // dunst goes first, while its bus still runs. A process that was never started is NotRunning
    // and is skipped, so this also fits a constructor that returned early.
    for (QProcess* p : {&dunst_, &bus_}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished();
        }
    }
}

// Runs one dunstctl command against the private bus and returns its standard output. If the
// command cannot start, the result is empty, which the callers read as no count or no notices.
QByteArray NotificationService::Dunstctl(const QStringList& args) const
{
    QProcess ctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    ctl.setProcessEnvironment(env);
    ctl.start(QStringLiteral("dunstctl"), args);
    // It runs events meanwhile: the program under test answers the service on this thread.
    if (!QTest::qWaitFor([&] { return ctl.state() == QProcess::NotRunning; }, 10000))
        ctl.kill();
    return ctl.readAllStandardOutput();
}

int NotificationService::Displayed() const
{
    // "Displayed: N"
    const QByteArray out = Dunstctl({QStringLiteral("count"), QStringLiteral("displayed")});
    bool ok = false;
    // "Displayed: 3" splits into "Displayed:" and "3", and the last part is converted. Empty
    // output still splits into one empty part, so last() has an element and the failed conversion
    // gives -1.
    const int n = out.trimmed().split(' ').last().toInt(&ok);
    return ok ? n : -1;
}

QList<NotificationService::Notice> NotificationService::History() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(Dunstctl({QStringLiteral("history")}));
    // The notices are in the first array inside "data". Output that is not such JSON gives an
    // empty array here, and so an empty list.
    const QJsonArray all = doc.object().value(QStringLiteral("data")).toArray().at(0).toArray();
    QList<Notice> notices;
    // dunst lists the newest first.
    for (qsizetype i = all.size(); i-- > 0;) {
        // With three entries i runs 2, 1, 0, which puts the oldest first.
        const QJsonObject n = all.at(i).toObject();
        notices.append({Field(n, "summary"), Field(n, "body"), Field(n, "message")});
    }
    return notices;
}

void NotificationService::CloseAll() const
{
    Dunstctl({QStringLiteral("close-all")});
}

void NotificationService::Click() const
{
    Dunstctl({QStringLiteral("action"), QStringLiteral("0")});
}

} // namespace vorn::test
