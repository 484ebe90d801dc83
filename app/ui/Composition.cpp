/*
 * Makes the program's parts and joins them. The constructor builds the windows and the desktop
 * notices, Create takes the instance lock and then makes the gateway, the ping thread and the
 * presence recorder, and the destructor takes them down in a fixed order. Gateway events reach the
 * windows through EventsHooks, commands from the chat windows go to gateway_, and changes of
 * notice or unread whispers end in ShowTray. The lambdas hold this and look members up when
 * called, so they can be made before the objects they use, but must not run before those exist.
 */
#include "app/ui/Composition.h"

#include "app/LadderProfile.h"
#include "app/Names.h"
#include "app/PresenceRecorder.h"
#include "app/SoundFiles.h"
#include "app/ui/AddUserUnit.h"
#include "app/ui/MainUnit.h"
#include "app/ui/PresenceHistoryUnit.h"
#include "app/ui/UserListView.h"
#include "config/Settings.h"
#include "config/ui/SettingsUnit.h"
#include "conversations/IgnoreList.h"
#include "conversations/ui/ChatWindows.h"
#include "gateway/ConsoleLog.h"
#include "gateway/Gateway.h"
#include "images/ui/ImageList.h"
#include "ping/ui/PingToolbar.h"
#include "ping/ui/PingUnit.h"
#include "platform/DesktopNotifier.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"
#include "platform/Synchronize.h"
#include "platform/ui/Browser.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Sound.h"
#include "platform/ui/TrayIcon.h"
#include "replies/Whisper.h"

#include <QFileInfo>
#include <utility>

namespace vorn {

// ChooseTrayView never gives Program, so the program's image is just the fallback. The switch has
// no default, which lets the compiler warn when a picture is added without an image.
int TrayPictureImage(TTrayPicture picture)
{
    switch (picture) {
    case TTrayPicture::Users:
        return kImgUsers;
    case TTrayPicture::Message:
        return kImgMessage;
    case TTrayPicture::Online:
        return kImgTrayOnline;
    case TTrayPicture::Away:
        return kImgTrayAway;
    case TTrayPicture::Dnd:
        return kImgTrayDnd;
    case TTrayPicture::Offline:
        return kImgTrayOffline;
    case TTrayPicture::Connecting:
        return kImgTrayConnecting;
    case TTrayPicture::Program:
        break;
    }
    return kImgProgram;
}

// The events reach the windows through these, made before the windows are.
TGatewayEventsHooks TProgram::EventsHooks()
{
    TGatewayEventsHooks h;
    h.chatWindow = [this](const QByteArray& user) {
        const TChatForm* w = chatWindows_->Find(user);
        // A conversation may be waiting without a window. It is reported as Hidden, and None is
        // left for a user with neither.
        if (!w)
            return chatWindows_->Waiting(user) ? TChatWindowState::Hidden : TChatWindowState::None;
        return w->isVisible() ? TChatWindowState::Shown : TChatWindowState::Hidden;
    };
    h.createChatWindow = [this](const QByteArray& user, bool show) {
        chatWindows_->Begin(user, show);
    };
    h.appendWhisper = [this](const QByteArray& user, const QByteArray& speaker,
                             const QByteArray& text, bool received) {
        chatWindows_->AppendWhisper(user, speaker, text,
                                    received ? TChatForm::Side::Received : TChatForm::Side::Sent);
    };
    h.ignored = [this](const QByteArray& user) {
        // The main form may have no ignore list to give; then nobody counts as ignored.
        const TIgnoreListModel* list = mainForm_->IgnoreList();
        return list && list->IsIgnored(user);
    };
    h.mainWindowShown = [this] { return mainForm_->isVisible(); };
    h.showLoginState = [this](LoginState shown) {
        mainForm_->ShowLoginState(shown);
        // The toolbar is told only connected or not: Away and Dnd count as connected, while
        // Connecting, Offline and None do not.
        mainForm_->PingToolbar()->ConnectionShown(
            shown == LoginState::Online || shown == LoginState::Away || shown == LoginState::Dnd);
    };
    h.showStats = [this](const QByteArray& line, TReplyContext& context, TDialect dialect) {
        statsWindows_.ShowStats(line, context, dialect);
    };
    h.whisperNotDelivered = [this](const QByteArray& user, const QByteArray& text,
                                   const QByteArray& reason) {
        chatWindows_->WhisperNotDelivered(user, text, reason);
    };
    h.insertCommand = [this](const QByteArray& command) {
        // gateway_ is null until Create has made it, so this must not be called earlier.
        gateway_->InsertCommand(command, CommandKind::Program);
    };
    h.showError = [](const QString& text) {
        ShowMessage(nullptr, kCaptionError, text, MsgIcon::Error);
    };
    h.playSound = [](TNoticeSound sound) {
        PlaySound(sound == TNoticeSound::Online ? kOnlineSoundPath : kMessageSoundPath);
    };
    h.userOnline = [this](const TOnlineUser& user, TOnlineSource source) {
        desktopNotices_->UserOnline(user, source);
    };
    h.whisperReceived = [this](const QByteArray& user, const QByteArray& text) {
        // No desktop notice for a whisper whose chat window is the active one; a window that is
        // open but not active still gets one.
        const TChatForm* w = chatWindows_->Find(user);
        if (w == nullptr || !w->isActiveWindow())
            desktopNotices_->Whisper(user, text);
    };
    return h;
}

// The status tip's function reads events_, while events_ is itself given notices_. So notices_
// must not ask for the status tip until both are built.
TProgram::TProgram(TProgramOptions options)
    : options_(std::move(options)), notices_([this] { return events_.StatusTipText(); }),
      events_(roster_, notices_, EventsHooks())
{
    TChatHooks chat;
    chat.insertCommand = [this](const QByteArray& c) {
        gateway_->InsertCommand(c, CommandKind::Program);
    };
    chat.whisper = [this](const QByteArray& user, const QByteArray& text) {
        // The dialect is looked up for each whisper, not once when the hook is made. Outside PvPGN
        // the text leaves whole, as one command.
        if (gateway_->Dialect() != TDialect::Pvpgn) {
            gateway_->InsertCommand("/w " + user + ' ' + text, CommandKind::Program);
            return;
        }
        // Each part at the head, the last first: the first leaves first.
        const QList<QByteArray> parts = SplitWhisper(user, text, kPvpgnWhisperLine);
        // The test reads i before lowering it, so three parts are inserted as 2, 1, 0 and an empty
        // list inserts nothing.
        for (qsizetype i = parts.size(); i-- > 0;)
            gateway_->InsertCommand(parts[i], CommandKind::Program);
    };
    chat.offline = [this] { return gateway_->Login().IsOffline(); };
    chat.addEntry = [this](const QByteArray& name) { mainForm_->AddEntry(name); };
    chat.ignore = [this](const QByteArray& name) {
        if (TIgnoreListModel* list = mainForm_->IgnoreList())
            list->Append(name);
    };
    chat.openProfile = [](const QByteArray& name) {
        // fromEncoded takes percent signs in the address as escapes already made, so they are not
        // encoded again.
        OpenAddress(QUrl::fromEncoded(LadderProfileAddress(name, Ladder::Roc)));
    };
    chat.iniPath = options_.iniPath;
    // Without a folder of its own the history goes beside the settings: /a/vorn.ini gives
    // /a/history.
    chat.historyFolder =
        !options_.historyFolder.isEmpty()
            ? options_.historyFolder
            : QFileInfo(options_.iniPath).absolutePath() + QStringLiteral("/history");
    // chat is moved away here, so its hooks and paths must all be set above. The chat windows come
    // before the main form, whose constructor takes a reference to them.
    chatWindows_ = std::make_unique<TChatWindows>(&ChatWindowName, std::move(chat));
    mainForm_ = std::make_unique<TMainForm>(TMainFormOptions{options_.iniPath, options_.tray},
                                            roster_, *chatWindows_);

    // Without a bus notifier_ stays null, the desktop notices are given a null pointer, and the
    // two connections below are left out.
    if (!options_.notificationBus.isEmpty())
        notifier_ = std::make_unique<TDesktopNotifier>(options_.notificationBus);
    TDesktopNotices::THooks desktop;
    desktop.openChat = [this](const QByteArray& user) {
        TMainForm::ShowRestored(chatWindows_->Open(user));
    };
    desktop.showMainWindow = [this] { TMainForm::ShowRestored(mainForm_.get()); };
    desktopNotices_ = std::make_unique<TDesktopNotices>(notifier_.get(), std::move(desktop));
    if (notifier_) {
        QObject::connect(notifier_.get(), &TDesktopNotifier::activated, notifier_.get(),
                         [this](quint64 notice) { desktopNotices_->Activated(notice); });
        QObject::connect(notifier_.get(), &TDesktopNotifier::closed, notifier_.get(),
                         [this](quint64 notice) { desktopNotices_->Closed(notice); });
    }

    // Every change of the notice redraws the tray, even when the picture stays the same, since the
    // words may have changed.
    QObject::connect(&notices_, &TTrayNotices::changed, &notices_, [this] { ShowTray(); });
    // A whisper read or come leaves the tip as it is: the tray hears of it only when the
    // picture it shows changes.
    QObject::connect(chatWindows_.get(), &TChatWindows::unreadChanged, &notices_, [this] {
        if (TrayImage() != shownTrayImage_)
            ShowTray();
    });
    QObject::connect(mainForm_.get(), &TMainForm::shownByProgram, &notices_,
                     [this] { notices_.ShowStatusTip(); });
    QObject::connect(mainForm_->PingToolbar(), &TPingToolbar::pingingIdle, &notices_,
                     [this] { notices_.ShowStatusTip(); });
    // The console's log first, then whoever else follows the lines.
    QObject::connect(&events_, &TGatewayEvents::lineReceived, &events_,
                     [this](const QByteArray& line) {
                         if (TConsoleLogModel* log = mainForm_->ConsoleLog())
                             log->Append(line);
                     });
}

// Also runs when Create returned false or was never called: the members that only Create makes are
// null then, and resetting them does nothing.
TProgram::~TProgram()
{
    // Its signals call gateway_->Wake(), so it goes before the gateway.
    wakeWatcher_.reset();
    // Every session in the presence log ends here, before the connection's end could say
    // anything of the roster.
    if (presence_)
        presence_->Close();
    // The history window was given a reference to *presence_, so it goes while the recorder still
    // stands.
    presenceForm_.reset();
    // The workers first, while everything they may hand over to still stands; the ping
    // toolbar, hidden as its window goes, must not drive a thread that is gone.
    mainForm_->PingToolbar()->StopWatching();
    // The toolbar holds a bare pointer to the thread, so it has to forget it before the thread is
    // destroyed. The main form is made to forget the gateway in the same way below.
    mainForm_->PingToolbar()->SetPingThread(nullptr);
    pingThread_.reset();
    mainForm_->SetGateway(nullptr);
    gateway_.reset();
    // The windows going are no news for a tray that may be gone already.
    QObject::disconnect(chatWindows_.get(), &TChatWindows::unreadChanged, nullptr, nullptr);
    chatWindows_.reset();
    // The add-user form is owned here but is also a Qt child of the main form. Were the main form
    // to go first, it would delete the child, and this pointer would then delete it a second time.
    addUserForm_.reset();
    mainForm_.reset();
    // The desktop notices hold a bare pointer to the notifier, so they go before it.
    desktopNotices_.reset();
    notifier_.reset();
}

// Returns false only when another instance holds the lock. Nothing but the lock has been tried by
// then, so gateway_, presence_ and the ping thread are still null.
bool TProgram::Create()
{
    lock_ = std::make_unique<TSingleInstance>(QStringLiteral("VORN"), options_.lockDir);
    // A failed attempt has two meanings: without an error text another instance is running, with
    // one the lock file itself could not be used.
    if (!lock_->TryAcquire() && lock_->ErrorString().isEmpty()) {
        lock_.reset();
        ShowMessage(nullptr, kCaptionInformation, QStringLiteral("Program is already running."),
                    MsgIcon::Information);
        return false;
    }
    // A lock file we cannot use at all says nothing about another instance: run without it.
    if (!lock_->Held())
        qWarning("VORN: %s", qPrintable(lock_->ErrorString()));
    // The tray is optional and comes from the caller, so it is used through a bare pointer and not
    // deleted here.
    if (options_.tray) {
        options_.tray->Add();
        options_.tray->SetMenu(mainForm_->TrayMenu());
        TMainForm* form = mainForm_.get();
        QObject::connect(options_.tray, &TTrayIcon::mouseEvent, form,
                         [form](int e) { form->TrayMouse(e); });
    }
    gateway_ = std::make_unique<TGateway>(events_, options_.gatewayPort);
    // This is an address inside gateway_, good only for as long as the gateway lives.
    events_.SetLogin(&gateway_->Login());
    // A rename arrives as UnwatchEntry for the old name and then WatchEntry for the new one. The
    // names of a load into an empty roster do not come this way, as AppendAll sends no signals for
    // them. With the gateway as context, the connections end when it does.
    QObject::connect(&roster_, &TRosterModel::nameAdded, gateway_.get(),
                     [this](const QByteArray& name) { gateway_->WatchEntry(name); });
    QObject::connect(&roster_, &TRosterModel::nameRemoved, gateway_.get(),
                     [this](const QByteArray& name) { gateway_->UnwatchEntry(name); });
    mainForm_->SetGateway(gateway_.get());
    // The statistics windows hear of each command that has left before the desktop notices do.
    QObject::connect(gateway_.get(), &TGateway::commandLeft, gateway_.get(),
                     [this](const QByteArray& command) {
                         statsWindows_.CommandLeft(command);
                         desktopNotices_->CommandLeft(command);
                     });
    QObject::connect(gateway_.get(), &TGateway::loginBegun, gateway_.get(),
                     [this] { desktopNotices_->LoginBegun(); });
    QObject::connect(gateway_.get(), &TGateway::pollPassDone, gateway_.get(),
                     [this] { desktopNotices_->PassDone(); });
    if (options_.wakeSources) {
        wakeWatcher_ = std::make_unique<TWakeWatcher>(*options_.wakeSources);
        // Waking from sleep and the network's return are treated alike.
        const auto wake = [this] { gateway_->Wake(); };
        QObject::connect(wakeWatcher_.get(), &TWakeWatcher::woke, gateway_.get(), wake);
        QObject::connect(wakeWatcher_.get(), &TWakeWatcher::networkBack, gateway_.get(), wake);
    }
    if (options_.pingEchoer) {
        TPingThreadHooks hooks;
        // Read from the settings at each call, so a changed gateway is used without making a new
        // thread.
        hooks.host = [] { return CurrentSettings().Snapshot().Gateway; };
        hooks.update = [this](const TPingResult& result) { PingUpdate(result); };
        hooks.failure = [this](TPingMessage message) {
            // Qt widgets may be touched only on the window thread, so the toolbar is reached
            // through Synchronize. The error is shown after that.
            Synchronize([this] { mainForm_->PingToolbar()->PingNotSent(); });
            ShowPingError(message);
        };
        pingThread_ = std::make_unique<TPingThread>(options_.pingEchoer, std::move(hooks));
        // Done only when there is an echoer; otherwise the toolbar is given no thread.
        mainForm_->PingToolbar()->SetPingThread(pingThread_.get());
    }
    // The main window's own: when it closes the focus goes back there, not to whichever window
    // the window manager picks (an open chat window, where typing whispers).
    mainForm_->SetAddUserForm([this] {
        // Each request makes a new form, and the assignment destroys the one before. The main form
        // gets a bare pointer that it must not delete or keep past the next request.
        addUserForm_ = std::make_unique<TAddUserForm>(
            [this](const QByteArray& name) { mainForm_->AddEntry(name); }, mainForm_.get());
        return addUserForm_.get();
    });
    TPresenceRecorderOptions presence;
    // Found as the history folder is: the path given, or else presence.log beside the settings
    // file.
    presence.path = !options_.presenceLog.isEmpty() ? options_.presenceLog
                                                    : QFileInfo(options_.iniPath).absolutePath() +
                                                          QStringLiteral("/presence.log");
    presence.retentionDays = ReadPresenceDays(TIniFile(options_.iniPath));
    presence_ = std::make_unique<TPresenceRecorder>(roster_, std::move(presence));
    presence_->Start();
    // The time is taken when the tip is asked for, so a tip that depends on it is up to date at
    // each showing.
    mainForm_->UserList()->SetPresenceTip([this](const QByteArray& name) {
        return presence_->TipText(name, QDateTime::currentDateTime());
    });
    mainForm_->SetShowPresenceHistory(
        [this](const QByteArray& name) { ShowPresenceHistory(name); });
    // Comes last, so that the gateway, the tray menu, the ping thread and the presence functions
    // are in place for whatever the form starts.
    mainForm_->FormCreate();
    return true;
}

// The window is made at the first call and used again for later names. Showing, raising and
// activating it brings it to the front even when it is already open behind others.
void TProgram::ShowPresenceHistory(const QByteArray& name)
{
    if (!presence_)
        return;
    if (!presenceForm_)
        presenceForm_ = std::make_unique<TPresenceHistoryForm>(
            *presence_, [] { return QDateTime::currentSecsSinceEpoch(); },
            QTimeZone::systemTimeZone());
    presenceForm_->ShowUser(name);
    presenceForm_->show();
    presenceForm_->raise();
    presenceForm_->activateWindow();
}

// Adding the suffix sends changed(), so a ping result also redraws the tray.
void TProgram::PingUpdate(const TPingResult& result)
{
    mainForm_->PingToolbar()->PingUpdate(result);
    notices_.AddPingSuffix(result);
}

// Gathers the facts afresh at each call from their three owners; nothing is cached, so the answer
// fits the present moment.
TTrayView TProgram::TrayView() const
{
    TTrayFacts facts;
    facts.presence = events_.ShownLoginState();
    facts.unread = chatWindows_->AnyUnread();
    facts.notice = notices_.Picture();
    return ChooseTrayView(facts);
}

void TProgram::ShowTray()
{
    if (!options_.tray)
        return;
    // Remembered for the unreadChanged handler, which redraws only when TrayImage() differs. With
    // presence Away and the status tip showing, a first unread whisper changes kImgTrayAway to
    // kImgMessage and redraws; a second one changes nothing.
    shownTrayImage_ = TrayImage();
    // The notices hold the tip's text either way: a notice's, or the status tip they took.
    options_.tray->Update(ImageIcon(shownTrayImage_), notices_.Hint());
}

int TProgram::TrayImage() const
{
    return TrayPictureImage(TrayView().picture);
}

} // namespace vorn
