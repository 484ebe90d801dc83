#pragma once

#include "gateway/LoginState.h"
#include "ping/PingStats.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace vorn {

// The tray icon's pictures; the tray view chooses their images.
enum class TTrayPicture
{
    Program, // as a notice's picture: none, the status tip shows
    Users,   // someone came online
    Message, // a whisper waits unread
    // The program's own presence, when nothing else is shown.
    Online,
    Away,
    Dnd,
    Offline,
    Connecting
};

enum class TTrayTip
{
    Status, // "VORN: " + the shown state
    Notice
};

// What the tray has to show at one moment.
struct TTrayFacts
{
    LoginState presence = LoginState::Offline; // the shown login state
    bool unread = false; // some conversation holds a whisper the person has not seen
    TTrayPicture notice = TTrayPicture::Program; // the picture of the notice in the tip
};

struct TTrayView
{
    TTrayPicture picture = TTrayPicture::Offline;
    TTrayTip tip = TTrayTip::Status;
    bool operator==(const TTrayView&) const = default;
};

// The tray state table. An online notice shows its picture while it is the tip; otherwise an
// unread whisper shows, whatever the tip says; otherwise the own presence. The "new message"
// notice has no picture of its own: once its whisper has been seen the envelope goes, though
// its words stay in the tip until the next status tip.
TTrayView ChooseTrayView(const TTrayFacts& facts);

// What the tray icon shows: the status tip ("VORN: " + the shown state) or a notice, with the
// last ping figure after it. A timed notice gives way to the status tip when the tray timer
// ends. At every changed() the tray view shows Hint() and the picture ChooseTrayView gives.
class TTrayNotices : public QObject
{
    Q_OBJECT
public:
    // statusTip is the status tip's text now. The timer's interval is Timings()'s of this time.
    explicit TTrayNotices(std::function<QString()> statusTip, QObject* parent = nullptr);

    QString Hint() const { return hint_; }
    // The picture of the notice shown; Program while the status tip shows.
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
