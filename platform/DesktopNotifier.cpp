/*
 * Sends notices over D-Bus without blocking and ties the program's handles to the ids the service
 * gives out. Show stores the text and Send makes the call; Answered records the id and sends again
 * if the text changed meanwhile, so a notice has at most one call under way. Signals from the
 * service are matched by id in HandleOf and passed on as activated or closed.
 */
#include "platform/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <atomic>

namespace vorn {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

QDBusConnection Connect(const QString& bus)
{
    if (bus == TDesktopNotifier::kSessionBus)
        return QDBusConnection::sessionBus();
    // A name of its own per notifier: a connection of that name is shared within the process.
    static std::atomic<int> count{0};
    // fetch_add returns the count before adding, so the first name ends in 1.
    return QDBusConnection::connectToBus(
        bus, QStringLiteral("vorn-notices-%1").arg(count.fetch_add(1) + 1));
}

} // namespace

TDesktopNotifier::TDesktopNotifier(const QString& bus, QObject* parent)
    : QObject(parent), bus_(Connect(bus)), ownConnection_(bus != kSessionBus)
{
    if (!bus_.isConnected())
        return;
    // From whichever connection owns the service name now: a service started after the
    // program is heard from too.
    bus_.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(ActionInvoked(uint, QString)));
    bus_.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(NotificationClosed(uint, uint)));
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("GetCapabilities"));
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* c) {
        const QDBusPendingReply<QStringList> reply = *c;
        // An error leaves bodyMarkup_ true, so bodies go on being escaped.
        if (!reply.isError())
            bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
        c->deleteLater();
    });
}

TDesktopNotifier::~TDesktopNotifier()
{
    // The session connection is shared by the whole process and stays open; only one made under
    // this notifier's own name is closed.
    if (ownConnection_)
        QDBusConnection::disconnectFromBus(bus_.name());
}

quint64 TDesktopNotifier::Show(quint64 replaces, const QString& summary, const QString& body)
{
    if (!bus_.isConnected()) {
        Unavailable(QStringLiteral("no session bus"));
        return 0;
    }
    // Handles start at 1 and only go up, so 0 or the handle of a closed notice is not found and a
    // new notice is made. Callers must therefore keep the handle returned, not the one they
    // passed.
    auto it = notices_.find(replaces);
    if (it == notices_.end())
        it = notices_.insert(nextHandle_++, TNotice{});
    it->summary = summary;
    it->body = body;
    // Until the answer comes the service's id is unknown, and a second call would open a second
    // notice. Texts arriving meanwhile overwrite each other: after "a" is sent, "b" and then "c"
    // lead to one more call, with "c".
    if (it->waiting)
        it->textChanged = true;
    else
        Send(it.key(), *it);
    return it.key();
}

void TDesktopNotifier::Send(quint64 handle, TNotice& notice)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // A service that reads markup in the body would take a name's or a whisper's "<" for it.
    const QString body = bodyMarkup_ ? notice.body.toHtmlEscaped() : notice.body;
    // An id of 0 asks for a new notice, another one replaces the notice it names. The final -1
    // leaves the time on screen to the service.
    call << QStringLiteral("Vorn") << notice.id << QString() << notice.summary << body
         << QStringList{kDefaultAction, QStringLiteral("Open")} << QVariantMap() << -1;
    notice.waiting = true;
    notice.textChanged = false;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // Captures the handle and not the notice, because a reference into the hash may no longer hold
    // when the answer arrives.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, handle](QDBusPendingCallWatcher* w) {
                Answered(handle, w);
                w->deleteLater();
            });
}

void TDesktopNotifier::Answered(quint64 handle, QDBusPendingCallWatcher* call)
{
    const QDBusPendingReply<uint> reply = *call;
    const auto it = notices_.find(handle);
    if (it == notices_.end())
        return;
    if (reply.isError()) {
        Unavailable(reply.error().message());
        // Erased before closed is emitted, so a slot that calls Show with this handle gets a new
        // notice.
        notices_.erase(it);
        emit closed(handle);
        return;
    }
    it->id = reply.value();
    it->waiting = false;
    // By now the id is known and waiting is false, so this call replaces the notice just shown.
    if (it->textChanged)
        Send(handle, *it);
}

bool TDesktopNotifier::Busy() const
{
    for (const TNotice& n : notices_) {
        if (n.waiting)
            return true;
    }
    return false;
}

quint64 TDesktopNotifier::HandleOf(uint id) const
{
    for (auto it = notices_.begin(); it != notices_.end(); ++it) {
        // Notices without a first answer all have id 0, so a signal carrying 0 must not match
        // them.
        if (it->id == id && id != 0)
            return it.key();
    }
    return 0;
}

void TDesktopNotifier::ActionInvoked(uint id, const QString& action)
{
    // Signals on the bus may concern other programs' notices; their ids give handle 0 and are
    // dropped.
    const quint64 handle = HandleOf(id);
    if (handle != 0 && action == kDefaultAction)
        emit activated(handle);
}

void TDesktopNotifier::NotificationClosed(uint id, uint /*reason*/)
{
    const quint64 handle = HandleOf(id);
    // One whose replacement is on its way is shown again by it, under a new id.
    if (handle == 0 || notices_[handle].waiting)
        return;
    notices_.remove(handle);
    emit closed(handle);
}

void TDesktopNotifier::Unavailable(const QString& why)
{
    // The tray notices go on as ever: a desktop without the service is no fault of the person's.
    if (told_)
        return;
    told_ = true;
    qWarning("VORN: desktop notices are off: %s", qPrintable(why));
}

} // namespace vorn
