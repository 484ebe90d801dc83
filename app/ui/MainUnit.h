#pragma once

#include "app/LadderProfile.h"
#include "app/Roster.h"
#include "app/UserMenuState.h"
#include "app/ui/LazyForm.h"
#include "app/ui/MainActions.h"
#include "gateway/CommandQueue.h"
#include "gateway/Connection.h"
#include "gateway/GatewayClient.h"
#include "gateway/LoginState.h"
#include "ping/PingThread.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

namespace vorn {

class TAddUserForm;
class TConsoleForm;
class TGateway;
class TAboutForm;
class THistoryForm;
class TStatsWindows;
class TBXSwitcher;
class TChatWindows;
class TIgnoreForm;
class TIgnoreListModel;
class TConsoleLogModel;
class TPingForm;
class TSettingsForm;
class TSingleInstance;
class TTrayIcon;
class TUserListView;

struct TMainFormOptions
{
    QString iniPath; // Vorn.ini
    QString lockDir; // where the single-instance lock lives; empty for the session's default
    TTrayIcon* tray = nullptr;          // not owned
    quint16 gatewayPort = kGatewayPort; // tests talk to a gateway of their own
    QString historyFolder;              // empty: "history" beside iniPath
    // How the ping reaches the gateway host. Without one there is no ping thread, and showing
    // the ping toolbar pings nothing (tests that do not ping).
    TEchoerFactory pingEchoer;
};

// The main window: the roster, its menus, the status button; lives in the tray.
class TMainForm : public QMainWindow, public IGatewayClient
{
    Q_OBJECT
public:
    explicit TMainForm(TMainFormOptions options, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Takes the single-instance lock, adds the tray icon and restores the roster and bounds.
    // False when another instance runs: the message has been shown and nothing else was set up.
    bool FormCreate();
    bool StartMinimized() const { return minimize_; }
    // Start-up's last step: the window shows unless Minimize is set. Minimised to a hidden
    // window, it is reached through the tray icon; without a notification area it starts as
    // an ordinary minimised window instead, or nothing could bring it back.
    void ShowAtStart();

    // The windows created after the main window that it works with: made already, or a maker
    // that makes one when it is first needed. The console's log and the ignore list are kept
    // from the start either way, outside their windows.
    void SetConsoleForm(TConsoleForm* f);
    void SetConsoleForm(TConsoleLogModel* log, TLazyForm<TConsoleForm>::TMaker maker);
    void SetAddUserForm(TAddUserForm* f) { addUserForm_.Set(f); }
    void SetAddUserForm(TLazyForm<TAddUserForm>::TMaker maker)
    {
        addUserForm_.SetMaker(std::move(maker));
    }
    void SetAboutForm(TAboutForm* f) { aboutForm_.Set(f); }
    void SetAboutForm(TLazyForm<TAboutForm>::TMaker maker)
    {
        aboutForm_.SetMaker(std::move(maker));
    }
    void SetIgnoreForm(TIgnoreForm* f);
    void SetIgnoreForm(TIgnoreListModel* list, TLazyForm<TIgnoreForm>::TMaker maker);
    void SetHistoryForm(THistoryForm* f);
    void SetHistoryForm(TLazyForm<THistoryForm>::TMaker maker);
    void SetSettingsForm(TSettingsForm* f) { settingsForm_.Set(f); }
    void SetSettingsForm(TLazyForm<TSettingsForm>::TMaker maker)
    {
        settingsForm_.SetMaker(std::move(maker));
    }
    // A ping window made late still has every figure: it is made by the first ping update or
    // by the Reset that the ping toolbar's showing asks for, whichever comes first.
    void SetPingForm(TPingForm* f) { pingForm_.Set(f); }
    void SetPingForm(TLazyForm<TPingForm>::TMaker maker) { pingForm_.SetMaker(std::move(maker)); }

    // The theme of the program's toolbars and menus; "Default" at first.
    TBXSwitcher* ThemeSwitcher() const { return themeSwitcher_; }

    TRosterModel& Roster() { return roster_; }
    TGateway& Gateway() { return *gateway_; }
    TCommandQueue& CommandQueue();
    TLoginState& Login();
    TUserListView* UserList() const { return userList_; }
    TChatWindows& ChatWindows() { return *chatWindows_; }
    QMenu* UserMenu() const { return userMenu_; }
    const TMainActions& Actions() const { return actions_; }
    QMenu* TrayMenu() const { return trayMenu_; }
    QToolBar* PingToolbar() const { return pingToolbar_; }
    TPingThread* PingThread() const { return pingThread_.get(); }
    const TUserMenuState& MenuState() const { return menuState_; }
    bool ExitFlag() const { return exitFlag_; }
    bool Closed() const { return closed_; } // the program has saved and is ending

    // Roster operations of the window thread.
    void AddEntry(const QByteArray& name); // queues "/whois name" unless offline
    void LoadEntry(const QByteArray& name);

    // Commands.
    void ShowHide();
    void Exit();
    void LogOffQuery(); // the desktop session ends: save like Exit
    // The session manager asks for the data to be safe, at a log-off or at a checkpoint of a
    // session that goes on: what Exit saves is written and the program runs on.
    void CommitData();
    void ShowStatusTip();
    void UserListClick();
    void UserListSelectItem();
    void DeleteUserButtonClick();
    void RenameUserButtonClick();
    void IgnoreUserButtonClick();
    void AddUserButtonClick();
    void OnlineButtonClick();
    void AwayButtonClick();
    void DNDButtonClick();
    void OfflineButtonClick();
    void StatusButtonClick();
    void ChatButtonClick();
    void StatsButtonClick(const QList<QByteArray>& products); // queued in this order
    void ProfileButtonClick(Ladder ladder);
    void HistoryButtonClick();

    // The statistics windows open now, by window name.
    TStatsWindows& StatsWindows() { return *statsWindows_; }

    // IGatewayClient
    void ShowLoginState() override;
    QByteArray StatusCaption() const override;
    QList<QByteArray> NamesToPoll() const override;
    void ResetRosterEntries() override;
    void LogReceivedLine(const QByteArray& line) override;
    void InterpretWhois(const QByteArray& line, TReplyContext& context) override;
    void ShowStats(const QByteArray& line, TReplyContext& context) override;
    void ShowWhisper(const QByteArray& line) override;
    void ShowError(const QString& text) override;

    QString TrayHint() const { return trayHint_; }
    int TrayImage() const { return trayImage_; }
    // Replaces the tip and picture; a timed notice ends with the tray timer.
    void PostTrayNotice(const QString& hint, int image, bool timed);
    void TrayTimerTimer();
    void TrayMouse(int event);
    QTimer& TrayTimer() { return trayTimer_; }

    // The ping monitor: the toolbar's shown state drives the ping thread.
    void PingToolbarVisibleChanged();
    void PingDetailsButtonClick();
    void PingLabelClick();
    void PingUpdate(const TPingResult& result); // the ping thread's update, on the window thread

signals:
    // Every new line from the gateway, for the console.
    void lineReceived(const QByteArray& line);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetPresence(const QByteArray& command, LoginState state, const QByteArray& other,
                     LoginState otherState);
    void BuildMenus();
    void ConnectActions();
    void BuildToolbars();
    void ApplyMenuState();
    void TrayUpdate();
    bool SaveOnExit();     // false when a write failed; the message has been shown
    void WriteExitState(); // throws EIniWriteError
    void ConnectHistoryForm();

    TMainFormOptions options_;
    std::unique_ptr<TSingleInstance> lock_;
    bool exitFlag_ = false;
    bool trayAvailable_ = true;
    QPointer<QWidget> lastActiveWindow_; // the program's window that was active last
    bool minimize_ = false;
    bool created_ = false;
    bool closed_ = false;

    TRosterModel roster_;
    std::unique_ptr<TGateway> gateway_;
    TUserMenuState menuState_;

    QTimer trayTimer_;
    QString trayHint_;
    int trayImage_ = 2;

    TUserListView* userList_ = nullptr;
    TMainActions actions_;
    QToolBar* mainToolbar_ = nullptr;
    QToolBar* pingToolbar_ = nullptr;
    QToolBar* statusToolbar_ = nullptr;
    QToolButton* statusButton_ = nullptr;
    QMenu* userMenu_ = nullptr;
    QMenu* statsMenu_ = nullptr;
    QMenu* programMenu_ = nullptr;
    QMenu* statusMenu_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QAction* pingLabel_ = nullptr;
    QObject* pingToolbarWatcher_ = nullptr;
    std::unique_ptr<TPingThread> pingThread_;
    TLazyForm<TPingForm> pingForm_;

    TLazyForm<TConsoleForm> consoleForm_;
    TConsoleLogModel* consoleLog_ = nullptr;
    TLazyForm<TAddUserForm> addUserForm_;
    TLazyForm<TAboutForm> aboutForm_;
    TLazyForm<TIgnoreForm> ignoreForm_;
    TIgnoreListModel* ignoreList_ = nullptr;
    TLazyForm<THistoryForm> historyForm_;
    std::unique_ptr<TStatsWindows> statsWindows_;
    TLazyForm<TSettingsForm> settingsForm_;
    TBXSwitcher* themeSwitcher_ = nullptr;
    std::unique_ptr<TChatWindows> chatWindows_;
};

} // namespace vorn
