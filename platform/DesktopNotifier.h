#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace vorn {

// What the program asks of the desktop's notices. A notice is named by a handle of ours, never
// 0, that stays the same while Show replaces the notice's text.
class IDesktopNotifier
{
public:
    virtual ~IDesktopNotifier() = default;
    // A new notice, or the text of the one replaces names while it still shows; its handle.
    // summary and body are plain text.
    virtual quint64 Show(quint64 replaces, const QString& summary, const QString& body) = 0;
};

// Notices through the freedesktop notification service on a bus. Without a bus or a service
// nothing shows, and that is said once in the log. The calls do not wait for the service: a
// text replaced before the service has answered for its notice goes once the answer is in.
class TDesktopNotifier : public QObject, public IDesktopNotifier
{
    Q_OBJECT
public:
    // bus: an address, or kSessionBus for the session's own (DBUS_SESSION_BUS_ADDRESS).
    explicit TDesktopNotifier(const QString& bus, QObject* parent = nullptr);
    ~TDesktopNotifier() override;

    quint64 Show(quint64 replaces, const QString& summary, const QString& body) override;
    bool Connected() const { return bus_.isConnected(); }
    // A call to the service has not been answered yet.
    bool Busy() const;

    static inline const QString kSessionBus = QStringLiteral("session");

signals:
    // The person chose the notice's default action (clicked it).
    void activated(quint64 notice);
    // The service no longer shows it.
    void closed(quint64 notice);

private slots:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

private:
    struct TNotice
    {
        uint id = 0; // the service's, once it has answered
        bool waiting = false;
        bool textChanged = false; // while waiting: the latest text is still to go
        QString summary;
        QString body;
    };
    void Send(quint64 handle, TNotice& notice);
    void Answered(quint64 handle, QDBusPendingCallWatcher* call);
    quint64 HandleOf(uint id) const;
    void Unavailable(const QString& why);

    QDBusConnection bus_;
    bool ownConnection_ = false;
    bool bodyMarkup_ = true; // until the service says otherwise: escaping is the safe side
    bool told_ = false;
    quint64 nextHandle_ = 1;
    QHash<quint64, TNotice> notices_;
};

} // namespace vorn
