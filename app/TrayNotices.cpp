/*
 * Holds the tray's present words and picture, and ranks what the icon shows. Each change to the
 * notice ends in changed(), whose listener reads Hint() and Picture() back. A timed notice starts
 * the one-shot timer, whose end brings back the status tip.
 */
#include "app/TrayNotices.h"

#include "config/Timing.h"

#include <utility>

namespace vorn {

namespace {

TTrayPicture PresencePicture(LoginState presence)
{
    switch (presence) {
    case LoginState::Online:
        return TTrayPicture::Online;
    case LoginState::Away:
        return TTrayPicture::Away;
    case LoginState::Dnd:
        return TTrayPicture::Dnd;
    case LoginState::Connecting:
        return TTrayPicture::Connecting;
    case LoginState::Offline:
    case LoginState::None:
        break;
    }
    return TTrayPicture::Offline;
}

} // namespace

// With notice Message, nothing unread and presence Online, the picture is Online but the tip is
// still Notice.
TTrayView ChooseTrayView(const TTrayFacts& facts)
{
    TTrayView view;
    view.tip = facts.notice == TTrayPicture::Program ? TTrayTip::Status : TTrayTip::Notice;
    if (facts.notice == TTrayPicture::Users)
        view.picture = TTrayPicture::Users;
    else if (facts.unread)
        view.picture = TTrayPicture::Message;
    else
        view.picture = PresencePicture(facts.presence);
    return view;
}

TTrayNotices::TTrayNotices(std::function<QString()> statusTip, QObject* parent)
    : QObject(parent), statusTip_(std::move(statusTip))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(Timings().trayNoticeMs);
    connect(&timer_, &QTimer::timeout, this, [this] { TrayTimerTimer(); });
}

void TTrayNotices::ShowStatusTip()
{
    hint_ = statusTip_();
    picture_ = TTrayPicture::Program;
    emit changed();
}

// An untimed notice leaves a running timer alone, so a timer started by an earlier notice still
// ends it.
void TTrayNotices::Post(const QString& hint, TTrayPicture picture, bool timed)
{
    hint_ = hint;
    picture_ = picture;
    emit changed();
    // A running timer keeps its first start: the status tip comes back 10 s after the first
    // of several notices.
    if (timed && !timer_.isActive())
        timer_.start();
}

void TTrayNotices::AddPingSuffix(const TPingResult& result)
{
    hint_ = WithPingSuffix(hint_, result);
    emit changed();
}

void TTrayNotices::TrayTimerTimer()
{
    ShowStatusTip();
    // Matters when this is called directly; after a timeout the one-shot timer has already
    // stopped.
    timer_.stop();
}

} // namespace vorn
