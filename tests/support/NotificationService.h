#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace vorn::test {

// A session bus of its own (dbus-daemon with a configuration of the fixture's) and, with
// withService, a real notification service on it: dunst, on the display of the process
// (DISPLAY). Both end with the fixture. Ready() says whether they came up.
class NotificationService
{
public:
    struct Notice
    {
        QString summary;
        QString body;
        QString message; // what dunst shows: the two as its format and markup make them
    };

    explicit NotificationService(bool withService = true);
    ~NotificationService();
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    bool Ready() const { return ready_; }
    QString Error() const { return error_; }
    QString Address() const { return address_; }

    // What dunst shows now, by its own count.
    int Displayed() const;
    // Every notice dunst has shown and closed, the oldest first: `dunstctl history`.
    QList<Notice> History() const;
    // Closes every notice shown (`dunstctl close-all`): each goes to the history.
    void CloseAll() const;
    // The default action of the notice shown first (`dunstctl action 0`), as a click on it.
    void Click() const;

private:
    QByteArray Dunstctl(const QStringList& args) const;

    QTemporaryDir dir_;
    QProcess bus_;
    QProcess dunst_;
    QString address_;
    QString error_;
    bool ready_ = false;
};

} // namespace vorn::test
