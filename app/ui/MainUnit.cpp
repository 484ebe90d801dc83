#include "app/ui/MainUnit.h"

#include "app/ExitSave.h"
#include "app/GatewayEvents.h"
#include "app/ToolbarLayout.h"
#include "app/ui/AboutUnit.h"
#include "app/ui/AddUserUnit.h"
#include "app/ui/MainActions.h"
#include "app/ui/ToolbarPositions.h"
#include "app/ui/UserListView.h"
#include "config/ListSection.h"
#include "config/Settings.h"
#include "config/ui/SettingsUnit.h"
#include "conversations/ui/ChatWindows.h"
#include "conversations/ui/ConversationsMenu.h"
#include "conversations/ui/HistoryUnit.h"
#include "conversations/ui/IgnoreUnit.h"
#include "gateway/Gateway.h"
#include "gateway/ui/ConsoleUnit.h"
#include "images/ui/ImageList.h"
#include "ping/ui/PingToolbar.h"
#include "ping/ui/PingUnit.h"
#include "platform/IniFile.h"
#include "platform/ui/Browser.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TBXSwitcher.h"
#include "platform/ui/TrayIcon.h"
#include "platform/ui/WindowFont.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace vorn {
namespace {

const QByteArray kUsers = QByteArrayLiteral("Users");
const QByteArray kMainFormSection = QByteArrayLiteral("MainForm");

} // namespace

TMainForm::TMainForm(TMainFormOptions options, TRosterModel& roster, TChatWindows& chatWindows,
                     QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), roster_(roster), chatWindows_(chatWindows)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("VORN"));
    // A tool window keeps the program off the task bar; only the close box is offered. Without
    // a notification area the tray icon cannot bring the window back: then it is an ordinary
    // window that the close box minimises, reachable from the task bar.
    trayAvailable_ = options_.tray == nullptr || options_.tray->Available();
    setWindowFlags(trayAvailable_ ? Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowCloseButtonHint
                                  : Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setWindowIcon(ImageIcon(kImgProgram));
    // The program's icon is that of every window without one of its own (console, dialogs).
    QApplication::setWindowIcon(windowIcon());
    setFont(WindowFont());
    themeSwitcher_ = new TBXSwitcher(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (QWidget* active = QApplication::activeWindow())
            lastActiveWindow_ = active;
    });

    // The stored bounds win over what the toolbars would like: a narrow window folds the
    // toolbars' items into their extension menus.
    setMinimumSize(60, 80);

    userList_ = new TUserListView(&roster_, this);
    // For the toolbars' overflow (eventFilter): a press on the roster closes it. On the
    // window's own widgets, not the whole program's: events the workers hand over pass there.
    userList_->viewport()->installEventFilter(this);
    setCentralWidget(userList_);
    actions_ = MakeMainActions(this);
    BuildMenus();
    ConnectActions();
    BuildToolbars();

    connect(userList_, &QAbstractItemView::clicked, this, [this] { UserListClick(); });
    connect(userList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UserListSelectItem(); });
    connect(&roster_, &QAbstractItemModel::rowsRemoved, this, [this] { UserListSelectItem(); });
    connect(userList_, &TUserListView::deletePressed, this, [this] { DeleteUserButtonClick(); });
    connect(userList_, &TUserListView::enterPressed, this, [this] { ChatButtonClick(); });
    connect(userList_, &QAbstractItemView::doubleClicked, this, [this] { ChatButtonClick(); });
    connect(userList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        userMenu_->popup(userList_->viewport()->mapToGlobal(pos));
    });
    ApplyMenuState();
}

TMainForm::~TMainForm()
{
    // The list before the roster it shows, which outlives the window.
    delete userList_;
}

// Relies on FormCreate having read minimize_. When the program starts minimised and a tray is
// available, nothing is shown here and the window waits for the tray's Show/Hide.
void TMainForm::ShowAtStart()
{
    if (!minimize_)
        show();
    else if (!trayAvailable_)
        showMinimized();
}

void TMainForm::BuildMenus()
{
    const TMainActions& a = actions_;
    userMenu_ = new QMenu(QStringLiteral("User"), this);
    userMenu_->setObjectName(QStringLiteral("UserMenu"));
    userMenu_->addAction(a.chat);
    statsMenu_ = new QMenu(QStringLiteral("Statistics"), this);
    statsMenu_->menuAction()->setObjectName(QStringLiteral("StatsButton"));
    statsMenu_->menuAction()->setIcon(ImageIcon(kImgFind));
    for (QAction* stats : a.stats)
        statsMenu_->addAction(stats);
    statsMenu_->addSeparator();
    statsMenu_->addActions({a.allStats, a.war3Profile, a.war3xProfile});
    userMenu_->addMenu(statsMenu_);
    userMenu_->addSeparator();
    userMenu_->addActions({a.history, a.presenceHistory, a.ignoreList});
    userMenu_->addSeparator();
    userMenu_->addActions({a.addUser, a.renameUser, a.deleteUser});
    userList_->addAction(a.deleteUser);
    userMenu_->addSeparator();
    userMenu_->addAction(a.ignoreUser);

    programMenu_ = new QMenu(QStringLiteral("Program"), this);
    programMenu_->setObjectName(QStringLiteral("ProgramMenu"));
    programMenu_->addMenu(new TConversationsMenu(chatWindows_, programMenu_));
    programMenu_->addActions({a.settings, a.console});
    programMenu_->addSeparator();
    programMenu_->addActions({a.pingVisibility, a.pingDetails});
    programMenu_->addSeparator();
    programMenu_->addAction(a.about);
    programMenu_->addSeparator();
    programMenu_->addAction(a.menuExit);

    statusMenu_ = new QMenu(this);
    statusMenu_->setObjectName(QStringLiteral("StatusMenu"));
    statusMenu_->addActions({a.online, a.away, a.dnd});
    statusMenu_->addSeparator()->setVisible(false);
    statusMenu_->addAction(a.offline);

    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("TrayMenu"));
    trayMenu_->addAction(a.showHide);
    trayMenu_->setDefaultAction(a.showHide);
    QMenu* trayStatus = trayMenu_->addMenu(QStringLiteral("Status"));
    trayStatus->menuAction()->setObjectName(QStringLiteral("TrayStatusButton"));
    trayStatus->addActions(statusMenu_->actions());
    auto* trayConversations = new TConversationsMenu(chatWindows_, trayMenu_);
    trayConversations->setObjectName(QStringLiteral("TrayNewConversationsMenu"));
    trayMenu_->addMenu(trayConversations);
    trayMenu_->addSeparator();
    trayMenu_->addAction(a.trayExit);
    // The tray's Status menu holds the same items, and opening it is the same choice.
    connect(statusMenu_, &QMenu::aboutToShow, this, [this] { StatusButtonClick(); });
    connect(trayStatus, &QMenu::aboutToShow, this, [this] { StatusButtonClick(); });
}

void TMainForm::ConnectActions()
{
    const TMainActions& a = actions_;
    const auto on = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this, handler);
    };
    const auto showForm = [](auto& lazy) {
        return [&lazy] {
            if (auto* f = lazy.Get()) {
                f->show();
                f->raise();
                f->activateWindow();
            }
        };
    };
    on(a.chat, [this] { ChatButtonClick(); });
    for (size_t i = 0; i < kStatsProducts.size(); ++i) {
        const QByteArray code = kStatsProducts[i].code;
        on(a.stats[i], [this, code] { StatsButtonClick({code}); });
    }
    on(a.allStats, [this] { StatsButtonClick(AllStatsProducts()); });
    on(a.war3Profile, [this] { ProfileButtonClick(Ladder::Roc); });
    on(a.war3xProfile, [this] { ProfileButtonClick(Ladder::Tft); });
    on(a.history, [this] { HistoryButtonClick(); });
    on(a.presenceHistory, [this] {
        const QList<int> rows = userList_->SelectedRows();
        if (rows.size() == 1 && showPresenceHistory_)
            showPresenceHistory_(roster_.At(rows.front()).name);
    });
    on(a.ignoreList, showForm(ignoreForm_));
    on(a.addUser, [this] { AddUserButtonClick(); });
    on(a.renameUser, [this] { RenameUserButtonClick(); });
    on(a.deleteUser, [this] { DeleteUserButtonClick(); });
    on(a.ignoreUser, [this] { IgnoreUserButtonClick(); });
    on(a.settings, [this] {
        if (TSettingsForm* f = settingsForm_.Get())
            f->exec();
    });
    on(a.console, showForm(consoleForm_));
    on(a.about, [this] {
        if (TAboutForm* f = aboutForm_.Get())
            f->exec();
    });
    on(a.menuExit, [this] { Exit(); });
    on(a.online, [this] { OnlineButtonClick(); });
    on(a.away, [this] { AwayButtonClick(); });
    on(a.dnd, [this] { DNDButtonClick(); });
    on(a.offline, [this] { OfflineButtonClick(); });
    on(a.showHide, [this] { ShowHide(); });
    on(a.trayExit, [this] { Exit(); });
}

void TMainForm::BuildToolbars()
{
    const auto styleToolbar = [this](QToolBar* tb, const char* name, Qt::ToolBarArea area) {
        tb->setObjectName(QString::fromLatin1(name));
        tb->setWindowTitle(QString::fromLatin1(name));
        tb->setFloatable(false);
        tb->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
        tb->setIconSize(QSize(16, 16));
        tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        addToolBar(area, tb);
    };
    const auto makeToolbar = [&](const char* name, Qt::ToolBarArea area) {
        auto* tb = new QToolBar(this);
        styleToolbar(tb, name, area);
        return tb;
    };
    const auto dropDown = [](QToolBar* tb, const char* name, const QString& text, int image,
                             QMenu* menu) {
        auto* b = new QToolButton(tb);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(ImageIcon(image));
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tb->addWidget(b);
        return b;
    };

    mainToolbar_ = makeToolbar("MainToolbar", Qt::TopToolBarArea);
    dropDown(mainToolbar_, "UserButton", QStringLiteral("User"), kImgUsers, userMenu_);
    dropDown(mainToolbar_, "ProgramButton", QStringLiteral("Program"), kImgTools, programMenu_);

    pingToolbar_ = new TPingToolbar(
        actions_.pingVisibility, actions_.pingDetails, [this] { return pingForm_.Get(); }, this);
    styleToolbar(pingToolbar_, "PingToolbar", Qt::TopToolBarArea);

    statusToolbar_ = makeToolbar("StatusToolbar", Qt::BottomToolBarArea);
    statusButton_ = dropDown(statusToolbar_, "StatusButton", QStringLiteral("Offline"), kImgOffline,
                             statusMenu_);
}

int TMainForm::DefaultWidth() const
{
    // Wide enough for every command of both toolbars and the ping readout beside the status
    // button, in the fonts at hand; never narrower than the window has always been.
    const int frame = width() - contentsRect().width() + 8;
    // The ping toolbar may share either row, wherever the layout put it.
    const int ping = PingToolbar()->sizeHint().width();
    const int top = mainToolbar_->sizeHint().width() + ping;
    const int bottom = statusToolbar_->sizeHint().width() + ping;
    return std::max({130, top + frame, bottom + frame});
}

void TMainForm::FormCreate()
{
    TIniFile ini(options_.iniPath);
    // A file too large (or unreadable) to read: said once, at the start; the program runs on
    // its defaults and never replaces it.
    if (const QString error = ini.ReadError(); !error.isEmpty())
        ShowMessage(nullptr, kCaptionError, error, MsgIcon::Error);
    minimize_ = ini.ReadBool("Settings", "Minimize", false);
    roster_.AppendAll(ReadListSection(ini, kUsers));
    const int width = ini.ReadInteger(kMainFormSection, "Width", DefaultWidth());
    const int height = ini.ReadInteger(kMainFormSection, "Height", 300);
    const int left = ini.ReadInteger(kMainFormSection, "Left", 150);
    const int top = ini.ReadInteger(kMainFormSection, "Top", 150);
    resize(width, height);
    move(left, top);
    created_ = true;
}

// Appends first and asks afterwards, because a whois reply is matched to its entry by name and
// needs the entry to be there. While offline nothing is queued and the entry stays unknown.
void TMainForm::AddEntry(const QByteArray& name)
{
    roster_.Append(name);
    if (!Login().IsOffline())
        CommandQueue().InsertCommand("/whois " + name, CommandKind::Program);
}

void TMainForm::ApplyToolbarLayout(const QString& iniPath)
{
    TBIniLoadPositions(this, iniPath, kToolbarPrefix);
    mainToolbar_->setVisible(true);
    statusToolbar_->setVisible(true);
}

// Adds a name without asking about it, so its presence stays unknown until a whois reply for it
// arrives.
void TMainForm::LoadEntry(const QByteArray& name)
{
    roster_.Append(name);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // A toolbar's overflow, once opened, stays over the roster until its button is pressed
    // again: a press on the roster closes it, as a popup closes.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* target = qobject_cast<QWidget*>(watched);
        for (QToolBar* tb : findChildren<QToolBar*>()) {
            auto* more = tb->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            if (more != nullptr && more->isChecked() && target != nullptr &&
                !tb->isAncestorOf(target) && target != tb)
                more->click();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    raise();
    activateWindow();
    emit shownByProgram();
}

void TMainForm::ShowHide()
{
    // A minimised window is visible too, but not to the person: showing it brings it back.
    if (isVisible() && !isMinimized()) {
        hide();
        return;
    }
    ShowRestored(this);
}

void TMainForm::ShowRestored(QWidget* w)
{
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}

// The flag has to be set before close(), since closeEvent reads it to tell an exit from a click on
// the close box.
void TMainForm::Exit()
{
    exitFlag_ = true;
    close();
}

void TMainForm::LogOffQuery()
{
    Exit();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!exitFlag_) {
        event->ignore();
        if (trayAvailable_)
            hide();
        else
            showMinimized();
        return;
    }
    if (gateway_)
        gateway_->Disconnect();
    if (!SaveOnExit()) {
        event->ignore();
        return;
    }
    // The workers hand their steps to these windows: they go first.
    if (gateway_)
        gateway_->StopWorkers();
    // Every conversation, shown, hidden or waiting, is written as closing its window would.
    chatWindows_.WriteAll();
    chatWindows_.DestroyAll();
    if (options_.tray)
        options_.tray->Remove();
    event->accept();
    closed_ = true;
    QCoreApplication::quit();
}

// Gathers what is to be kept and writes it. EIniWriteError passes through to the callers:
// SaveOnExit shows it in a box, CommitData just logs it.
void TMainForm::WriteExitState()
{
    // The bounds it last had, also while hidden.
    TExitState state{roster_.Names(), std::nullopt, QRect(x(), y(), width(), height()),
                     TBToolbarPositions(this)};
    // ignored remains nullopt without a list, which is different from a list that has become
    // empty.
    if (ignoreList_)
        state.ignored = ignoreList_->Names();
    SaveExitState(options_.iniPath, state);
}

bool TMainForm::SaveOnExit()
{
    if (!created_)
        return true;
    try {
        WriteExitState();
    } catch (const EIniWriteError& e) {
        ShowMessage(this, kCaptionError, QString::fromUtf8(e.what()), MsgIcon::Error);
        // A file the program could not read at all (too large, or unreadable) can never be
        // written either: keeping the program running would only keep the person from ending
        // it. Anything else may pass (a full disk): the next Exit tries again.
        return !TIniFile(options_.iniPath).ReadError().isEmpty();
    }
    return true;
}

void TMainForm::SaveAtDisplayLoss()
{
    if (!created_ || closed_)
        return;
    if (gateway_) {
        gateway_->Disconnect();
        gateway_->StopWorkers();
    }
    SaveOnExit();
    chatWindows_.WriteAll();
    closed_ = true;
}

void TMainForm::CommitData()
{
    // Skips a form that was not fully loaded and one whose closeEvent has already saved.
    if (!created_ || closed_)
        return;
    try {
        WriteExitState();
    } catch (const EIniWriteError& e) {
        // No box: the session manager may not let one be answered, and would wait for it.
        // The exit that follows a log-off tries again and says so.
        qWarning("VORN: %s", e.what());
    }
}

void TMainForm::TrayMouse(int event)
{
    switch (event) {
    case TTrayIcon::LeftButtonDown:
        // A click on the tray has usually taken the activation away from the program: its
        // active window is then the one it had last.
        if (QWidget* w = QApplication::activeWindow() ? QApplication::activeWindow()
                         : lastActiveWindow_          ? lastActiveWindow_.data()
                                                      : this;
            w->isVisible())
            ShowRestored(w);
        break;
    case TTrayIcon::LeftButtonDoubleClick:
        ShowHide();
        break;
    default:
        // A right button: the tray shows TrayMenu at the pointer itself and closes it on a
        // click elsewhere.
        break;
    }
}

void TMainForm::ShowLoginState(LoginState shown)
{
    struct Look
    {
        LoginState state;
        int image;
    };
    static constexpr Look kLooks[] = {
        {LoginState::Online, kImgOnline},
        {LoginState::Away, kImgAway},
        {LoginState::Dnd, kImgDnd},
        {LoginState::Offline, kImgOffline},
        {LoginState::Connecting, kImgOffline},
    };
    for (const Look& look : kLooks) {
        if (look.state == shown) {
            statusButton_->setIcon(ImageIcon(look.image));
            statusButton_->setText(StatusCaption(shown));
        }
    }
}

// A click on an entry refreshes its presence: with exactly one row selected, and not offline, a
// /whois for that name is queued.
void TMainForm::UserListClick()
{
    const QList<int> rows = userList_->SelectedRows();
    if (rows.size() == 1 && !Login().IsOffline())
        CommandQueue().InsertCommand("/whois " + roster_.At(rows.front()).name,
                                     CommandKind::Program);
}

void TMainForm::UserListSelectItem()
{
    // Selection signals can arrive before FormCreate has made the gateway, and also after the
    // destructor has reset it; Login() would then dereference null.
    if (!gateway_)
        return;
    const QList<int> rows = userList_->SelectedRows();
    const QByteArray name = rows.size() == 1 ? roster_.At(rows.front()).name : QByteArray();
    // The old state goes in because the rules change only part of it. After john@northrend was
    // selected online and the selection is then cleared, the Warcraft III items stay visible while
    // Delete, Rename and Ignore are disabled.
    menuState_ = NextUserMenuState(menuState_, int(rows.size()), name, Login().IsOffline(),
                                   CurrentSettings().Snapshot().Anonymous);
    ApplyMenuState();
}

void TMainForm::ApplyMenuState()
{
    const TMainActions& a = actions_;
    a.deleteUser->setEnabled(menuState_.deleteEnabled);
    a.renameUser->setEnabled(menuState_.renameEnabled);
    a.ignoreUser->setEnabled(menuState_.ignoreEnabled);
    a.presenceHistory->setEnabled(menuState_.presenceHistoryEnabled);
    a.chat->setVisible(menuState_.chatVisible);
    statsMenu_->menuAction()->setVisible(menuState_.statsVisible);
    for (size_t i = 0; i < kStatsProducts.size(); ++i)
        a.stats[i]->setVisible(kStatsProducts[i].war3 ? menuState_.war3ItemsVisible
                                                      : menuState_.otherStatsVisible);
    a.war3Profile->setVisible(menuState_.war3ItemsVisible);
    a.war3xProfile->setVisible(menuState_.war3ItemsVisible);
    a.allStats->setVisible(menuState_.otherStatsVisible);
}

void TMainForm::DeleteUserButtonClick()
{
    // The menu state needs no call here, since the model's rowsRemoved signal is connected to
    // UserListSelectItem.
    roster_.Remove(userList_->SelectedRows());
}

void TMainForm::RenameUserButtonClick()
{
    // Opens the list's in-place editor. The typed text comes back through the model's setData,
    // which renames the entry and moves it to its sorted place.
    const QList<int> rows = userList_->SelectedRows();
    if (rows.size() == 1)
        userList_->edit(userList_->model()->index(rows.front(), 0));
}

void TMainForm::IgnoreUserButtonClick()
{
    const QList<int> rows = userList_->SelectedRows();
    if (rows.size() == 1 && ignoreList_)
        ignoreList_->Append(roster_.At(rows.front()).name);
}

void TMainForm::AddUserButtonClick()
{
    // The dialog passes the name to its own callback, so the result of exec is not needed.
    if (TAddUserForm* f = addUserForm_.Get())
        f->exec();
}

void TMainForm::SetHistoryForm(THistoryForm* f)
{
    historyForm_.Set(f);
    ConnectHistoryForm();
}

void TMainForm::SetHistoryForm(TLazyForm<THistoryForm>::TMaker maker)
{
    historyForm_.SetMaker(std::move(maker));
    ConnectHistoryForm();
}

void TMainForm::ConnectHistoryForm()
{
    // A chat window's History shows its user's log in the browser.
    chatWindows_.Hooks().showHistory = [this](const QString&, const QByteArray& user) {
        if (THistoryForm* f = historyForm_.Get())
            f->ShowUserHistory(user);
    };
}

void TMainForm::SetIgnoreForm(TIgnoreForm* f)
{
    // The list is the form's own here, so the pointer must not be used after the form has ended. A
    // null form clears it, and whispers are then not filtered.
    ignoreList_ = f ? &f->List() : nullptr;
    ignoreForm_.Set(f);
}

// Takes the list apart from the maker, so whispers can be checked and users ignored while the
// window has not been made. The list has to live as long as this form uses it.
void TMainForm::SetIgnoreForm(TIgnoreListModel* list, TLazyForm<TIgnoreForm>::TMaker maker)
{
    ignoreList_ = list;
    ignoreForm_.SetMaker(std::move(maker));
}

TCommandQueue& TMainForm::CommandQueue()
{
    return gateway_->Queue();
}

TLoginState& TMainForm::Login()
{
    return gateway_->Login();
}

void TMainForm::StatusButtonClick()
{
    const bool account = !CurrentSettings().Snapshot().Anonymous;
    actions_.away->setVisible(account);
    actions_.dnd->setVisible(account);
}

void TMainForm::OnlineButtonClick()
{
    // Going online from Away or DND sends that mode's own command once more, which turns it off.
    // Online and Connecting fall to the default and need nothing.
    switch (Login().Get()) {
    case LoginState::Offline:
        gateway_->RequestConnect();
        break;
    case LoginState::Away:
        gateway_->InsertCommand("/away", CommandKind::Program);
        break;
    case LoginState::Dnd:
        gateway_->InsertCommand("/dnd", CommandKind::Program);
        break;
    default:
        break;
    }
}

// Away and DND: the same with the roles swapped. The gateway's confirmations set the state.
void TMainForm::SetPresence(const QByteArray& command, LoginState state, const QByteArray& other,
                            LoginState otherState)
{
    const LoginState now = Login().Get();
    // Sending the command while its mode is on would turn the mode off.
    if (now == state)
        return;
    // Of two commands queued in a row the later one leaves first. Going from DND to Away queues
    // /away and then /dnd, so the gateway gets /dnd, which ends that mode, and after it /away.
    gateway_->InsertCommand(command, CommandKind::Program);
    if (now == LoginState::Offline)
        gateway_->RequestConnect();
    if (now == otherState) // leaves first: the other mode is turned off before this one is on
        gateway_->InsertCommand(other, CommandKind::Program);
}

void TMainForm::AwayButtonClick()
{
    SetPresence("/away", LoginState::Away, "/dnd", LoginState::Dnd);
}

void TMainForm::DNDButtonClick()
{
    SetPresence("/dnd", LoginState::Dnd, "/away", LoginState::Away);
}

void TMainForm::StatsButtonClick(const QList<QByteArray>& products)
{
    const QList<int> rows = userList_->SelectedRows();
    // front() must not be called on an empty list. With several rows selected the first one alone
    // is used.
    if (rows.isEmpty())
        return;
    const QByteArray name = roster_.At(rows.front()).name;
    // One command for each product, such as "/stats john@northrend war3".
    for (const QByteArray& product : products)
        gateway_->InsertCommand("/stats " + name + ' ' + product, CommandKind::Program);
}

void TMainForm::ProfileButtonClick(Ladder ladder)
{
    const QList<int> rows = userList_->SelectedRows();
    if (!rows.isEmpty())
        OpenAddress(QUrl::fromEncoded(LadderProfileAddress(roster_.At(rows.front()).name, ladder)));
}

void TMainForm::HistoryButtonClick()
{
    THistoryForm* history = historyForm_.Get();
    if (!history)
        return;
    const QList<int> rows = userList_->SelectedRows();
    // The test of rows comes first, so front() is not reached without a selection. ShowEmpty
    // serves both cases: nobody selected, or a user for whom ShowUserHistory returned false.
    if (rows.isEmpty() || !history->ShowUserHistory(roster_.At(rows.front()).name))
        history->ShowEmpty();
}

void TMainForm::OfflineButtonClick()
{
    gateway_->Disconnect();
    gateway_->RosterReset();
}

void TMainForm::SetConsoleForm(TConsoleForm* f)
{
    consoleLog_ = f ? &f->Log() : nullptr;
    consoleForm_.Set(f);
}

void TMainForm::SetConsoleForm(TConsoleLogModel* log, TLazyForm<TConsoleForm>::TMaker maker)
{
    consoleLog_ = log;
    consoleForm_.SetMaker(std::move(maker));
}

void TMainForm::ChatButtonClick()
{
    const QList<int> rows = userList_->SelectedRows();
    if (rows.size() != 1 || CurrentSettings().Snapshot().Anonymous)
        return;
    const QByteArray name = roster_.At(rows.front()).name;
    TChatForm* chat = chatWindows_.Open(name);
    chat->show();
    chat->raise();
    chat->activateWindow();
}

} // namespace vorn
