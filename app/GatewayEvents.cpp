/*
 * Applies the gateway's events to the roster and tells the user of them through tray notices and
 * hooks. The event methods gather facts, let a deciding function choose the steps and then carry
 * them out: whispers go through DecideWhisper to the chat window, while whois replies and watch
 * notices meet in AnnounceOnline. shown_ and nextTry_ are what the tray's status tip is built
 * from, so they are set before ShowStatusTip is called. Hooks that are called without a check have
 * to be set from the start.
 */
#include "app/GatewayEvents.h"

#include "app/Roster.h"
#include "config/Settings.h"
#include "config/WireText.h"
#include "replies/Stats.h"
#include "replies/Watch.h"
#include "replies/Whisper.h"

#include <utility>

namespace vorn {

QString StatusCaption(LoginState state)
{
    switch (state) {
    case LoginState::Online:
        return QStringLiteral("Online");
    case LoginState::Away:
        return QStringLiteral("Away");
    case LoginState::Dnd:
        return QStringLiteral("DND");
    case LoginState::Offline:
        return QStringLiteral("Offline");
    case LoginState::Connecting:
        return QStringLiteral("Connecting...");
    // Ends in the empty caption, which ShowLoginState takes as a sign to keep the state already
    // shown.
    case LoginState::None:
        break;
    }
    return {};
}

QString StatusTip(LoginState shown, const std::optional<QDateTime>& nextTry)
{
    QString tip = QStringLiteral("VORN: ") + StatusCaption(shown);
    // While an attempt waits, the tip reads for example "VORN: Connecting... (next try at
    // 14:05:09)".
    if (nextTry)
        tip += QStringLiteral(" (next try at ") + nextTry->toString(QStringLiteral("HH:mm:ss")) +
               QLatin1Char(')');
    return tip;
}

TWhisperSteps DecideWhisper(const TWhisperFacts& f)
{
    TWhisperSteps s;
    // Only incoming whispers are dropped; the echo of one sent to an ignored user goes on to the
    // chat window.
    if (f.received && f.ignored) {
        s.drop = true;
        return s;
    }
    s.createWindow = f.window == TChatWindowState::None;
    // A watched user's new window is created hidden, and the mark set below points to it instead.
    s.showWindow = s.createWindow && !f.watched;
    if (f.watched) {
        // Does not ask for f.received: the echo of a whisper we sent also sets the mark when the
        // window is not shown.
        s.markNewMessage = f.window != TChatWindowState::Shown;
        s.trayNotice = f.received && !f.mainWindowShown;
        s.sound = f.received && f.sounds;
    }
    return s;
}

TGatewayEvents::TGatewayEvents(TRosterModel& roster, TTrayNotices& notices,
                               TGatewayEventsHooks hooks, QObject* parent)
    : QObject(parent), roster_(roster), notices_(notices), hooks_(std::move(hooks))
{}

void TGatewayEvents::ShowLoginState()
{
    const LoginState now = login_ ? login_->Get() : LoginState::None;
    // A state the status display has no look for leaves the one shown.
    if (!StatusCaption(now).isEmpty())
        shown_ = now;
    // Called even when shown_ did not change, so the display is brought up to date each time.
    hooks_.showLoginState(shown_);
    notices_.ShowStatusTip();
}

QList<QByteArray> TGatewayEvents::NamesToPoll() const
{
    QList<QByteArray> names;
    for (int i = 0; i < roster_.Count(); ++i) {
        // Entries with the new-message mark are left out of the poll; NamesToWatch takes them too.
        if (roster_.At(i).presence != TPresence::NewMessage)
            names.append(roster_.At(i).name);
    }
    return names;
}

QList<QByteArray> TGatewayEvents::NamesToWatch() const
{
    QList<QByteArray> names;
    for (int i = 0; i < roster_.Count(); ++i)
        names.append(roster_.At(i).name);
    return names;
}

void TGatewayEvents::ResetRosterEntries()
{
    roster_.ResetAll();
}

void TGatewayEvents::LogReceivedLine(const QByteArray& line)
{
    emit lineReceived(line);
}

void TGatewayEvents::InterpretWhois(const QByteArray& line, TReplyContext& context,
                                    TDialect dialect)
{
    std::optional<QByteArray> failure;
    // Only a reply to "/w" is tested as a failed delivery; after any other command the line goes
    // straight to ApplyWhoisReply.
    if (context.command == "/w")
        failure = WhisperFailure(line, dialect);
    if (failure) {
        const QByteArray user = StatsUser(context.argument);
        // Skips the user and the one separator after it: in "bob hi there" with the user "bob",
        // mid(4) is "hi there".
        const QByteArray text = context.argument.mid(user.size() + 1);
        if (hooks_.whisperNotDelivered)
            hooks_.whisperNotDelivered(user, text, *failure);
    }
    // Runs while context still holds the command, which is cleared only afterwards.
    const auto [row, steps] =
        ApplyWhoisReply(roster_, line, context, CurrentSettings().Snapshot().Sounds, dialect);
    // Told once: the second of PvPGN's two flood errors is no news.
    if (failure)
        context.command.clear();
    if (steps.sound)
        hooks_.playSound(TNoticeSound::Online);
    if (steps.onlineNotice)
        AnnounceOnline(row, TOnlineSource::Whois);
}

// Needs a valid row, since name, place and program are read from the roster entry; the entry must
// be up to date by then.
void TGatewayEvents::AnnounceOnline(int row, TOnlineSource source)
{
    const TRosterEntry& e = roster_.At(row);
    notices_.Post(QStringLiteral("VORN: User ") + WireToDisplay(e.name) +
                      QStringLiteral(" is online"),
                  TTrayPicture::Users, true);
    // An unknown place is handed on as empty, so that the desktop notice leaves it out instead of
    // showing the placeholder.
    if (hooks_.userOnline)
        hooks_.userOnline({e.name, e.place == kPlaceUnknown ? QByteArray() : e.place, e.program},
                          source);
}

void TGatewayEvents::ShowStats(const QByteArray& line, TReplyContext& context, TDialect dialect)
{
    hooks_.showStats(line, context, dialect);
}

void TGatewayEvents::ShowWatchNotice(const QByteArray& line)
{
    const std::optional<TWatchNotice> notice = ParseWatchNotice(line);
    if (!notice) {
        // Someone else's whisper in a notice's words is a whisper like any other.
        if (line.startsWith("1004 WHISPER"))
            ShowWhisper(line);
        return;
    }
    // The user may not be in the roster, so row must not be used as an index before steps.fields
    // has been checked.
    const int row = roster_.FindEntry(notice->user);
    const TWatchSteps steps =
        DecideWatch(WhoisFieldsAt(roster_, row), *notice, CurrentSettings().Snapshot().Sounds);
    if (!steps.fields)
        return;
    // Stored before the announcement, because AnnounceOnline reads the entry back.
    SetEntryFields(roster_, row, *steps.fields);
    if (steps.whois && hooks_.insertCommand)
        hooks_.insertCommand("/whois " + roster_.At(row).name);
    if (steps.sound)
        hooks_.playSound(TNoticeSound::Online);
    if (steps.onlineNotice)
        AnnounceOnline(row, TOnlineSource::WatchNotice);
}

void TGatewayEvents::ShowWhisper(const QByteArray& line)
{
    const std::optional<TWhisper> whisper = ParseWhisper(line);
    if (!whisper) {
        qWarning("VORN: a whisper line without its quoted text was ignored");
        return;
    }
    // One snapshot serves the whole whisper, so the sound setting and our own name come from the
    // same settings.
    const TSettings settings = CurrentSettings().Snapshot();
    TWhisperFacts facts;
    facts.received = whisper->kind == WhisperKind::Received;
    facts.ignored = facts.received && hooks_.ignored(whisper->user);
    // For an ignored user neither the roster nor the window is looked up; DecideWhisper drops the
    // whisper before it would need them.
    const int row = facts.ignored ? -1 : roster_.FindEntry(whisper->user);
    facts.watched = row >= 0;
    facts.window = facts.ignored ? TChatWindowState::None : hooks_.chatWindow(whisper->user);
    facts.mainWindowShown = hooks_.mainWindowShown();
    facts.sounds = settings.Sounds;
    const TWhisperSteps steps = DecideWhisper(facts);
    if (steps.drop)
        return;
    // The window has to be there before appendWhisper runs. The steps rest on facts taken before
    // it was created.
    if (steps.createWindow)
        hooks_.createChatWindow(whisper->user, steps.showWindow);
    // Set only for a watched user, so row is a valid index here.
    if (steps.markNewMessage)
        roster_.SetPresence(row, TPresence::NewMessage);
    if (steps.sound)
        hooks_.playSound(TNoticeSound::Message);
    // The echo of our own whisper goes into the recipient's window, with the name from the
    // settings as its speaker.
    hooks_.appendWhisper(whisper->user, facts.received ? whisper->user : settings.User,
                         whisper->text, facts.received);
    // After the append, which makes the whisper unread: the notice's tip comes with its picture.
    if (steps.trayNotice)
        notices_.Post(QStringLiteral("VORN: New message from ") + WireToDisplay(whisper->user),
                      TTrayPicture::Message, false);
    // Also reached for users outside the roster; an ignored user's whisper has returned above.
    if (facts.received && hooks_.whisperReceived)
        hooks_.whisperReceived(whisper->user, whisper->text);
}

void TGatewayEvents::ShowError(const QString& text)
{
    hooks_.showError(text);
}

void TGatewayEvents::ShowNextTry(const std::optional<QDateTime>& at)
{
    // An empty value takes the time off the tip again.
    nextTry_ = at;
    notices_.ShowStatusTip();
}

} // namespace vorn
