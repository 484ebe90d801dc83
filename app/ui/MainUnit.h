#pragma once

#include "app/LadderProfile.h"
#include "app/Roster.h"
#include "app/UserMenuState.h"
#include "app/ui/LazyForm.h"
#include "app/ui/MainActions.h"
#include "gateway/CommandQueue.h"
#include "gateway/LoginState.h"
#include "ping/ui/PingToolbar.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>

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
class TBXSwitcher;
class TChatWindows;
class TIgnoreForm;
class TIgnoreListModel;
class TConsoleLogModel;
class TPingForm;
class TSettingsForm;
class TTrayIcon;
class TUserListView;

struct TMainFormOptions
{
    QString iniPath;           // Vorn.ini
    TTrayIcon* tray = nullptr; // not owned
};

// The main window: the roster, its menus, the status button; lives in the tray. The program's
// objects it works with are made and wired by the composition root.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    TMainForm(TMainFormOptions options, TRosterModel& roster, TChatWindows& chatWindows,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // The connection the commands go to; none before start-up has made it and after the end.
    void SetGateway(TGateway* gateway) { gateway_ = gateway; }
    // Restores the roster and the bounds.
    void FormCreate();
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
    // What "Presence history" opens for the selected name.
    void SetShowPresenceHistory(std::function<void(const QByteArray& name)> show)
    {
        showPresenceHistory_ = std::move(show);
    }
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
    TChatWindows& ChatWindows() { return chatWindows_; }
    TConsoleLogModel* ConsoleLog() const { return consoleLog_; }
    TIgnoreListModel* IgnoreList() const { return ignoreList_; }
    const TMainActions& Actions() const { return actions_; }
    QMenu* TrayMenu() const { return trayMenu_; }
    TPingToolbar* PingToolbar() const { return pingToolbar_; }
    bool ExitFlag() const { return exitFlag_; }
    bool Closed() const { return closed_; } // the program has saved and is ending

    // Roster operations of the window thread.
    void AddEntry(const QByteArray& name); // queues "/whois name" unless offline
    void LoadEntry(const QByteArray& name);

    // Commands.
    void ShowHide();
    // Any of the program's windows shown as it was before it was minimised, in front and active.
    static void ShowRestored(QWidget* w);
    void Exit();
    void LogOffQuery(); // the desktop session ends: save like Exit
    // The session manager asks for the data to be safe, at a log-off or at a checkpoint of a
    // session that goes on: what Exit saves is written and the program runs on.
    void CommitData();
    // The display is gone and the process ends right after: save what Exit saves, no window
    // left to ask or tell anything.
    void SaveAtDisplayLoss();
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

    // The status button's look for the login state shown.
    void ShowLoginState(LoginState shown);
    void TrayMouse(int event);

    // The stored toolbar layout; only the ping toolbar may be hidden (by Show Ping): a stored
    // hidden state of the other two, which no command could bring back, is ignored.
    void ApplyToolbarLayout(const QString& iniPath);
    // The width with no stored one: every command and the ping readout show.
    int DefaultWidth() const;
    // No menu of the toolbars' visibility: it could hide a toolbar for good.
    QMenu* createPopupMenu() override { return nullptr; }

signals:
    // The window was shown by the program, not by the window system: the tray shows the
    // status tip again.
    void shownByProgram();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetPresence(const QByteArray& command, LoginState state, const QByteArray& other,
                     LoginState otherState);
    void BuildMenus();
    void ConnectActions();
    void BuildToolbars();
    void ApplyMenuState();
    bool SaveOnExit();     // false when a write failed; the message has been shown
    void WriteExitState(); // throws EIniWriteError
    void ConnectHistoryForm();

    TMainFormOptions options_;
    bool exitFlag_ = false;
    bool trayAvailable_ = true;
    QPointer<QWidget> lastActiveWindow_; // the program's window that was active last
    bool minimize_ = false;
    bool created_ = false;
    bool closed_ = false;

    TRosterModel& roster_;
    TChatWindows& chatWindows_;
    TGateway* gateway_ = nullptr;
    TUserMenuState menuState_;

    TUserListView* userList_ = nullptr;
    TMainActions actions_;
    QToolBar* mainToolbar_ = nullptr;
    TPingToolbar* pingToolbar_ = nullptr;
    QToolBar* statusToolbar_ = nullptr;
    QToolButton* statusButton_ = nullptr;
    QMenu* userMenu_ = nullptr;
    QMenu* statsMenu_ = nullptr;
    QMenu* programMenu_ = nullptr;
    QMenu* statusMenu_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    TLazyForm<TPingForm> pingForm_;

    TLazyForm<TConsoleForm> consoleForm_;
    TConsoleLogModel* consoleLog_ = nullptr;
    TLazyForm<TAddUserForm> addUserForm_;
    TLazyForm<TAboutForm> aboutForm_;
    TLazyForm<TIgnoreForm> ignoreForm_;
    TIgnoreListModel* ignoreList_ = nullptr;
    TLazyForm<THistoryForm> historyForm_;
    std::function<void(const QByteArray& name)> showPresenceHistory_;
    TLazyForm<TSettingsForm> settingsForm_;
    TBXSwitcher* themeSwitcher_ = nullptr;
};

} // namespace vorn
