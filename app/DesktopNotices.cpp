/*
 * Turns news of users and whispers into desktop notices, and clicks on those into calls of the
 * hooks. CommandLeft records in which poll pass a /whois left; UserOnline uses that to keep the
 * first pass silent and to gather the users of one pass in one notice, which is shown again as it
 * grows. The ids the notifier returns go into targets_, which Activated reads and Closed clears; 0
 * stands for no notice. LoginBegun has to run at each login, because the pass numbers start again
 * there.
 */
#include "app/DesktopNotices.h"

#include "config/Settings.h"
#include "config/WireText.h"
#include "formats/CodePage.h"
#include "platform/DesktopNotifier.h"

#include <utility>

namespace vorn {

namespace {

// A body past this many users would run off the notice.
constexpr int kListedUsers = 8;
// Of a long whisper the notice shows the beginning; the chat window has the rest.
constexpr int kWhisperChars = 200;

// An empty place or program is left out together with its comma, so the result can be empty.
QString Details(const TOnlineUser& u)
{
    QStringList parts;
    if (!u.place.isEmpty())
        parts << WireToDisplay(u.place);
    if (!u.program.isEmpty())
        parts << WireToDisplay(u.program);
    return parts.join(QStringLiteral(", "));
}

} // namespace

TNoticeText OnlineNoticeText(const QList<TOnlineUser>& users)
{
    TNoticeText t;
    if (users.isEmpty())
        return t;
    const auto name = [&](qsizetype i) { return WireToDisplay(users[i].name); };
    if (users.size() == 1) {
        t.summary = name(0) + QStringLiteral(" is online");
        t.body = Details(users[0]);
        return t;
    }
    // Up to three users are all named; five give "a, b and 3 more are online".
    if (users.size() == 2)
        t.summary = name(0) + QStringLiteral(" and ") + name(1);
    else if (users.size() == 3)
        t.summary = name(0) + QStringLiteral(", ") + name(1) + QStringLiteral(" and ") + name(2);
    else
        t.summary = name(0) + QStringLiteral(", ") + name(1) +
                    QStringLiteral(" and %1 more").arg(users.size() - 2);
    t.summary += QStringLiteral(" are online");
    QStringList lines;
    // Nine users give eight lines and then "..."; exactly eight give no dots.
    for (qsizetype i = 0; i < users.size() && i < kListedUsers; ++i) {
        const QString details = Details(users[i]);
        lines << (details.isEmpty() ? name(i) : name(i) + QStringLiteral(": ") + details);
    }
    if (users.size() > kListedUsers)
        lines << QStringLiteral("...");
    t.body = lines.join(QLatin1Char('\n'));
    return t;
}

TNoticeText WhisperNoticeText(const QByteArray& user, const QByteArray& text)
{
    QByteArray first = text;
    if (const qsizetype end = first.indexOf('\n'); end >= 0)
        first.truncate(end);
    QString line = WireToDisplay(first).trimmed();
    // Cut after the conversion, so the limit counts characters of the QString and not wire bytes;
    // with the dots the line has at most 203.
    if (line.size() > kWhisperChars)
        line = line.left(kWhisperChars) + QStringLiteral("...");
    return {QStringLiteral("Message from ") + WireToDisplay(user), line};
}

bool WantsOnlineNotice(TOnlineSource source, std::optional<int> passesDoneWhenAsked,
                       bool notifications)
{
    if (!notifications)
        return false;
    // The server tells of a logon as it happens, so the silence of the first pass does not apply.
    if (source == TOnlineSource::WatchNotice)
        return true;
    // A /whois of the first pass carries 0 and stays silent, as does a reply whose command was not
    // recorded.
    return passesDoneWhenAsked.has_value() && *passesDoneWhenAsked > 0;
}

int NoticePass(TOnlineSource source, std::optional<int> passesDoneWhenAsked, int passesDone)
{
    if (source == TOnlineSource::Whois && passesDoneWhenAsked)
        return *passesDoneWhenAsked;
    return passesDone;
}

TDesktopNotices::TDesktopNotices(IDesktopNotifier* notifier, THooks hooks)
    : notifier_(notifier), hooks_(std::move(hooks))
{}

void TDesktopNotices::LoginBegun()
{
    passesDone_ = 0;
    // Entries left from the last login could hold passes above 0 and would let replies of this
    // login's first pass raise notices.
    passOfWhois_.clear();
    // The passes are counted afresh: a notice of the last login's stays as it is.
    onlineNotice_ = 0;
    // No pass has this number, so the next user starts a new list.
    onlinePass_ = -1;
    online_.clear();
}

void TDesktopNotices::CommandLeft(const QByteArray& command)
{
    static const QByteArray whois = QByteArrayLiteral("/whois ");
    // Asking again for the same name overwrites the pass. The key is lower-cased because
    // UserOnline looks it up that way.
    if (command.startsWith(whois))
        passOfWhois_.insert(command.mid(whois.size()).trimmed().toLower(), passesDone_);
}

void TDesktopNotices::PassDone()
{
    ++passesDone_;
}

void TDesktopNotices::UserOnline(const TOnlineUser& user, TOnlineSource source)
{
    if (!notifier_)
        return;
    const auto asked = passOfWhois_.constFind(user.name.toLower());
    const std::optional<int> when =
        asked == passOfWhois_.cend() ? std::nullopt : std::optional<int>(*asked);
    if (!WantsOnlineNotice(source, when, CurrentSettings().Snapshot().Notifications))
        return;
    const int pass = NoticePass(source, when, passesDone_);
    // A slow reply can belong to an earlier pass than the one shown, so the number may go down as
    // well as up.
    if (pass != onlinePass_) {
        onlineNotice_ = 0;
        online_.clear();
        onlinePass_ = pass;
    }
    const QByteArray key = user.name.toLower();
    bool known = false;
    // A user reported twice is updated in place, which keeps the order and the count in the
    // summary right.
    for (TOnlineUser& u : online_) {
        if (u.name.toLower() == key) {
            u = user;
            known = true;
        }
    }
    if (!known)
        online_.append(user);
    const TNoticeText text = OnlineNoticeText(online_);
    onlineNotice_ = notifier_->Show(onlineNotice_, text.summary, text.body);
    // The empty name tells Activated to bring up the main window instead of a chat.
    if (onlineNotice_ != 0)
        targets_.insert(onlineNotice_, QByteArray());
}

void TDesktopNotices::Whisper(const QByteArray& user, const QByteArray& text)
{
    if (!notifier_ || !CurrentSettings().Snapshot().Notifications)
        return;
    const QByteArray key = user.toLower();
    const TNoticeText t = WhisperNoticeText(user, text);
    // One notice per user, showing the latest: a talkative friend does not fill the screen.
    const quint64 notice = notifier_->Show(whisperNotices_.value(key), t.summary, t.body);
    // Nothing was shown, so there is no id to remember and the entries stay as they were.
    if (notice == 0)
        return;
    whisperNotices_.insert(key, notice);
    targets_.insert(notice, user);
}

void TDesktopNotices::Activated(quint64 notice)
{
    const auto it = targets_.constFind(notice);
    if (it == targets_.cend())
        return;
    if (it->isEmpty()) {
        if (hooks_.showMainWindow)
            hooks_.showMainWindow();
    } else if (hooks_.openChat) {
        hooks_.openChat(*it);
    }
}

// Drops every reference to the notice, so that its id is not used again to update it.
void TDesktopNotices::Closed(quint64 notice)
{
    targets_.remove(notice);
    if (notice == onlineNotice_) {
        // The users of the pass that come from now on get a notice of their own.
        onlineNotice_ = 0;
        onlinePass_ = -1;
        online_.clear();
    }
    // The hash is keyed by user, so the notice is searched by value; erase() returns the next
    // position, which keeps the loop valid.
    for (auto it = whisperNotices_.begin(); it != whisperNotices_.end();) {
        if (*it == notice)
            it = whisperNotices_.erase(it);
        else
            ++it;
    }
}

} // namespace vorn
