#pragma once

#include "ping/PingStats.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace vorn {

// The tray icon's pictures; the tray view chooses their images.
enum class TTrayPicture
{
    Program,
    Users,  // someone came online
    Message // a whisper came while the main window was hidden
};

// What the tray icon shows: the status tip ("VORN: " + the shown state) or a notice, with the
// last ping figure after it. A timed notice gives way to the status tip when the tray timer
// ends. The tray view shows Hint() and Picture() at every changed().
class TTrayNotices : public QObject
{
    Q_OBJECT
public:
    // statusTip is the status tip's text now. The timer's interval is Timings()'s of this time.
    explicit TTrayNotices(std::function<QString()> statusTip, QObject* parent = nullptr);

    QString Hint() const { return hint_; }
    TTrayPicture Picture() const { return picture_; }

    void ShowStatusTip();
    // Replaces the tip and picture; a timed notice ends with the tray timer.
    void Post(const QString& hint, TTrayPicture picture, bool timed);
    void AddPingSuffix(const TPingResult& result);
    void TrayTimerTimer();
    QTimer& TrayTimer() { return timer_; }

signals:
    void changed();

private:
    std::function<QString()> statusTip_;
    QTimer timer_;
    QString hint_;
    TTrayPicture picture_ = TTrayPicture::Program;
};

} // namespace vorn
