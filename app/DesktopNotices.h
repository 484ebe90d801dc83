#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace vorn {

class IDesktopNotifier;

// A notice's two texts, plain.
struct TNoticeText
{
    QString summary;
    QString body;
    bool operator==(const TNoticeText&) const = default;
};

struct TOnlineUser
{
    QByteArray name;
    QByteArray place; // empty when not known yet
    QByteArray program;
};

// The one notice of the users who came online together, in the order they came: for one,
// "alice is online" with the place and program; for more, their names in the summary (the
// first two and how many more beyond three) and each on a line of the body.
TNoticeText OnlineNoticeText(const QList<TOnlineUser>& users);
// "Message from alice" and the whisper's first line.
TNoticeText WhisperNoticeText(const QByteArray& user, const QByteArray& text);

// How the roster learnt that a user is online.
enum class TOnlineSource
{
    Whois,      // a reply to a "/whois"
    WatchNotice // the server's news that the user has just logged on
};

// A user came online: whether a desktop notice tells of it. Not when what came online is Vorn
// itself: the whois replies of the first poll pass after a login learn presences that were there
// before. passesDoneWhenAsked: how many poll passes had ended since the login when the user's
// last "/whois" left; none when none has left since the login. Not with the setting off.
bool WantsOnlineNotice(TOnlineSource source, std::optional<int> passesDoneWhenAsked,
                       bool notifications);

// Which poll pass's notice tells of a user who came online, counted as passesDone counts: for a
// whois reply the pass its "/whois" left in, so that a reply slower than the pacing still joins
// its pass; for the server's logon news the pass under way (passesDone now).
int NoticePass(TOnlineSource source, std::optional<int> passesDoneWhenAsked, int passesDone);

// The desktop notices of the users who come online and of whispers, and what a click on one
// opens. Lives on the window thread.
class TDesktopNotices
{
public:
    struct THooks
    {
        std::function<void(const QByteArray& user)> openChat;
        std::function<void()> showMainWindow;
    };
    TDesktopNotices(IDesktopNotifier* notifier, THooks hooks);

    // The pass bookkeeping: a login begins, a command leaves for the gateway, a poll pass ends
    // (every "/whois" of it has left). Each pass has a notice of its own.
    void LoginBegun();
    void CommandLeft(const QByteArray& command);
    void PassDone();

    void UserOnline(const TOnlineUser& user, TOnlineSource source);
    // A whisper from user came while the user's chat window was not the active window.
    void Whisper(const QByteArray& user, const QByteArray& text);

    // The notifier's news of one of ours.
    void Activated(quint64 notice);
    void Closed(quint64 notice);

private:
    IDesktopNotifier* notifier_;
    THooks hooks_;
    int passesDone_ = 0;
    QHash<QByteArray, int> passOfWhois_; // by lower-case name: passesDone_ when it left
    quint64 onlineNotice_ = 0;           // the latest pass's notice, while it shows
    int onlinePass_ = -1;                // which pass that is (NoticePass)
    QList<TOnlineUser> online_;          // the users it tells of
    // Every notice still shown: the user whose chat window a click opens, empty for an online
    // notice, whose click brings the main window.
    QHash<quint64, QByteArray> targets_;
    QHash<QByteArray, quint64> whisperNotices_; // by lower-case name
};

} // namespace vorn
