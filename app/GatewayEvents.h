#pragma once

#include "app/DesktopNotices.h"
#include "app/TrayNotices.h"
#include "app/WhoisReply.h"
#include "gateway/GatewayClient.h"
#include "gateway/LoginState.h"

#include <QObject>
#include <functional>
#include <optional>

namespace vorn {

class TRosterModel;

// The status button's caption for a login state; empty for one it does not show.
QString StatusCaption(LoginState state);
// "VORN: " + the caption: the tray's tip while no notice shows; while a connection attempt
// waits, with the time it comes.
QString StatusTip(LoginState shown, const std::optional<QDateTime>& nextTry = std::nullopt);

enum class TChatWindowState
{
    None,
    Hidden,
    Shown
};

enum class TNoticeSound
{
    Online,
    Message
};

// What is known when a whisper line arrives.
struct TWhisperFacts
{
    bool received = true; // from the user; false: the gateway's echo of one we sent
    bool ignored = false; // the user is on the ignore list
    bool watched = false; // the user is in the roster
    TChatWindowState window = TChatWindowState::None;
    bool mainWindowShown = false;
    bool sounds = false; // the Sounds setting
};

// What to do with it, in this order.
struct TWhisperSteps
{
    bool drop = false;           // nothing at all: an ignored user's whisper
    bool createWindow = false;   // the user has no chat window yet
    bool showWindow = false;     // the new window shows; a watched user's waits for Chat
    bool markNewMessage = false; // the roster entry gets the new-message mark
    bool trayNotice = false;     // "New message from", until the next tip
    bool sound = false;
    bool operator==(const TWhisperSteps&) const = default;
};

TWhisperSteps DecideWhisper(const TWhisperFacts& facts);

// What the events need of the windows and the desktop.
struct TGatewayEventsHooks
{
    std::function<TChatWindowState(const QByteArray& user)> chatWindow;
    std::function<void(const QByteArray& user, bool show)> createChatWindow;
    std::function<void(const QByteArray& user, const QByteArray& speaker, const QByteArray& text,
                       bool received)>
        appendWhisper;
    std::function<bool(const QByteArray& user)> ignored;
    std::function<bool()> mainWindowShown;
    std::function<void(LoginState shown)> showLoginState; // the status display
    std::function<void(const QByteArray& line, TReplyContext& context, TDialect dialect)> showStats;
    // A whisper of ours to user was not delivered: its text goes back to the chat window.
    std::function<void(const QByteArray& user, const QByteArray& text, const QByteArray& reason)>
        whisperNotDelivered;
    // A program command at the head of the queue.
    std::function<void(const QByteArray& command)> insertCommand;
    std::function<void(const QString& text)> showError; // returns once it is dismissed
    std::function<void(TNoticeSound sound)> playSound;
    // The desktop's notices: a watched user came online, a whisper came from a user.
    std::function<void(const TOnlineUser& user, TOnlineSource source)> userOnline;
    std::function<void(const QByteArray& user, const QByteArray& text)> whisperReceived;
};

// The gateway's events applied to the roster, the tray notices and, through the hooks, the
// windows. Lives on the window thread.
class TGatewayEvents : public QObject, public IGatewayClient
{
    Q_OBJECT
public:
    TGatewayEvents(TRosterModel& roster, TTrayNotices& notices, TGatewayEventsHooks hooks,
                   QObject* parent = nullptr);

    // The connection's state, read by ShowLoginState; until it is set the state is "None".
    void SetLogin(const TLoginState* login) { login_ = login; }

    // IGatewayClient
    void ShowLoginState() override;
    LoginState ShownLoginState() const override { return shown_; }
    QList<QByteArray> NamesToPoll() const override;
    QList<QByteArray> NamesToWatch() const override;
    void ResetRosterEntries() override;
    void LogReceivedLine(const QByteArray& line) override;
    void InterpretWhois(const QByteArray& line, TReplyContext& context, TDialect dialect) override;
    void ShowStats(const QByteArray& line, TReplyContext& context, TDialect dialect) override;
    void ShowWhisper(const QByteArray& line) override;
    void ShowWatchNotice(const QByteArray& line) override;
    void ShowError(const QString& text) override;
    void ShowNextTry(const std::optional<QDateTime>& at) override;

    // The tray's status tip now.
    QString StatusTipText() const { return StatusTip(shown_, nextTry_); }

signals:
    // Every new line from the gateway, for the console.
    void lineReceived(const QByteArray& line);

private:
    void AnnounceOnline(int row, TOnlineSource source);

    TRosterModel& roster_;
    TTrayNotices& notices_;
    TGatewayEventsHooks hooks_;
    const TLoginState* login_ = nullptr;
    LoginState shown_ = LoginState::Offline;
    std::optional<QDateTime> nextTry_;
};

} // namespace vorn
