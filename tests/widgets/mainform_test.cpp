/*
 * Runs the main window with its companion forms against a temporary Vorn.ini and a recording tray,
 * and checks what a user or the system would see. A test usually prepares the file, starts a
 * ProgramRun, drives the form through its actions, handlers or tray signals, and then reads back
 * the roster, the command queue, the tray record or the file. Starting again in the same folder
 * shows what survives an exit. Message boxes are checked through a recorder, and sounds and
 * browser calls through handlers put in place for a limited scope. The settings are global to the
 * process, so they are reset before a test starts the program.
 */
#include "app/ToolbarLayout.h"
#include "app/ui/AddUserUnit.h"
#include "app/ui/Composition.h"
#include "app/ui/MainUnit.h"
#include "app/ui/Startup.h"
#include "app/ui/ToolbarPositions.h"
#include "app/ui/UserListView.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "config/ui/SettingsUnit.h"
#include "conversations/ui/IgnoreUnit.h"
#include "images/ui/ImageList.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"
#include "platform/ui/Browser.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/QuitRequestFilter.h"
#include "platform/ui/Sound.h"
#include "platform/ui/TBXSwitcher.h"
#include "support/Recorders.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using namespace vorn::test;
using namespace std::chrono_literals;

namespace {

// One program run: the main window and the windows it works with, on a Vorn.ini in a temporary
// folder, with a lock of its own so tests never meet a real instance.
struct ProgramRun
{
    // When Create() refuses to start, the constructor stops early: form is valid, but addUser and
    // ignore stay null. A test that expects a refusal may therefore use only the form, the tray
    // and created.
    ProgramRun(const QString& folder, bool trayAvailable = true, quint16 port = kGatewayPort)
    {
        const QString ini = QDir(folder).filePath(QStringLiteral("Vorn.ini"));
        tray.available = trayAvailable;
        program = MakeTestProgram(folder, &tray, port);
        form = &program->MainForm();
        created = program->Create();
        if (!created)
            return;
        // The callback captures this, so a run must stay at one address for its whole life;
        // Start() makes it on the heap and passes on only the pointer.
        addUser =
            std::make_unique<TAddUserForm>([this](const QByteArray& n) { form->AddEntry(n); });
        form->SetAddUserForm(addUser.get());
        ignore = std::make_unique<TIgnoreForm>();
        // The ignore form reads its names from the same file as the program, which lets a second
        // run find what the first one saved.
        ignore->FormCreate(TIniFile(ini));
        form->SetIgnoreForm(ignore.get());
        form->ApplyToolbarLayout(ini);
    }
    // Looks the action up by object name and gives null for an unknown one, so a misspelt name
    // fails at the first use of the result.
    QAction* Action(const char* name) const
    {
        return form->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Leaves exactly the given rows selected, since the old selection is cleared first. No click
    // is simulated: a test that wants the effect of a click calls UserListClick() itself.
    void Select(const QList<int>& rows) const
    {
        QItemSelectionModel* sel = form->UserList()->selectionModel();
        sel->clearSelection();
        for (int r : rows)
            sel->select(form->UserList()->model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Declared before program so that it is destroyed after it; the program was given the tray's
    // address.
    RecordingTray tray;
    std::unique_ptr<TProgram> program;
    TMainForm* form = nullptr;
    std::unique_ptr<TAddUserForm> addUser;
    std::unique_ptr<TIgnoreForm> ignore;
    bool created = false;
};

// Does not start the program in SetUp(), so that a test can first write the file or take the lock,
// and can start several runs one after another in the same folder.
class MainForm : public ::testing::Test
{
protected:
    QString Ini() const { return dir.filePath(QStringLiteral("Vorn.ini")); }
    QString LockDir() const { return dir.filePath(QStringLiteral("lock")); }
    std::unique_ptr<ProgramRun> Start(bool trayAvailable = true, quint16 port = kGatewayPort) const
    {
        return std::make_unique<ProgramRun>(dir.path(), trayAvailable, port);
    }
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(LockDir()));
        // Settings changed by an earlier test would otherwise carry over, as they live outside the
        // fixture.
        CurrentSettings().Assign(TSettings{});
    }

    QTemporaryDir dir;
    MessageRecorder messages;
};

} // namespace

TEST_F(MainForm, FirstStartWithoutAFile)
{
    auto run = Start();
    ASSERT_TRUE(run->created);
    TMainForm& f = *run->form;
    EXPECT_EQ(f.windowTitle(), "VORN");
    EXPECT_EQ(f.width(), f.DefaultWidth());
    EXPECT_GE(f.width(), 130) << "never narrower than it was designed";
    EXPECT_EQ(f.height(), 300);
    EXPECT_EQ(f.x(), 150);
    EXPECT_EQ(f.y(), 150);
    EXPECT_EQ(f.Roster().Count(), 0);
    EXPECT_FALSE(f.StartMinimized());
    // isHidden() is used because the main window has not been shown yet: isVisible() would be
    // false for any toolbar in it and prove nothing.
    EXPECT_TRUE(f.PingToolbar()->isHidden());
    auto* status = f.findChild<QToolButton*>(QStringLiteral("StatusButton"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Offline");
    EXPECT_EQ(f.findChild<QAction*>(QStringLiteral("PingLabel"))->text(), "*");
    // With nobody selected, Chat and Stats disappear from view, while Rename, Delete and Ignore
    // stay in place and are only disabled.
    EXPECT_FALSE(run->Action("ChatButton")->isVisible());
    EXPECT_FALSE(run->Action("StatsButton")->isVisible());
    for (const char* n : {"RenameUserButton", "DeleteUserButton", "IgnoreUserButton"})
        EXPECT_FALSE(run->Action(n)->isEnabled()) << n;
    EXPECT_EQ(run->tray.adds, 1);
    EXPECT_FALSE(QFile::exists(Ini())) << "the first start writes nothing";
    QDialog dialog;
    EXPECT_EQ(dialog.windowIcon().cacheKey(), f.windowIcon().cacheKey())
        << "a window without an icon of its own shows the program's";
}

TEST_F(MainForm, MenuItemsCarryTheirShortcuts)
{
    auto run = Start();
    const struct
    {
        const char* name;
        QKeySequence key;
    } items[] = {
        {"HistoryButton", QKeySequence(QStringLiteral("Ctrl+H"))},
        {"IgnoreListButton", QKeySequence(QStringLiteral("Ctrl+I"))},
        {"AddUserButton", QKeySequence(QStringLiteral("Ctrl+N"))},
        {"SettingsButton", QKeySequence(QStringLiteral("Ctrl+S"))},
        {"ConsoleButton", QKeySequence(QStringLiteral("Ctrl+D"))},
        {"PingDetailsButton", QKeySequence(QStringLiteral("Ctrl+P"))},
        {"AboutButton", QKeySequence(QStringLiteral("F1"))},
        {"MenuExitButton", QKeySequence(QStringLiteral("Ctrl+Q"))},
        {"OnlineButton", QKeySequence(QStringLiteral("F6"))},
        {"AwayButton", QKeySequence(QStringLiteral("F7"))},
        {"DNDButton", QKeySequence(QStringLiteral("F8"))},
        {"OfflineButton", QKeySequence(QStringLiteral("F10"))},
    };
    for (const auto& item : items) {
        QAction* a = run->Action(item.name);
        // Stops at a missing action, since the next line dereferences it.
        ASSERT_NE(a, nullptr) << item.name;
        EXPECT_EQ(a->shortcut(), item.key) << item.name;
    }
}

TEST_F(MainForm, SecondInstanceShowsTheMessageAndTouchesNothing)
{
    // Takes the lock under the program's name in the run's own lock folder, so the run below meets
    // what looks like an instance already running.
    TSingleInstance first(QStringLiteral("VORN"), LockDir());
    ASSERT_TRUE(first.TryAcquire());
    auto run = Start();
    EXPECT_FALSE(run->created);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, "Program is already running.");
    EXPECT_EQ(messages.messages[0].caption, "Information");
    EXPECT_EQ(messages.messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(run->tray.adds, 0);
    // Even an explicit Exit must not write the file here: it belongs to the instance that holds
    // the lock, and this run never loaded it.
    run->form->Exit();
    EXPECT_FALSE(QFile::exists(Ini()));
}

TEST_F(MainForm, ExitThenRestartGivesTheSameState)
{
    {
        auto run = Start();
        // Added out of order on purpose. The restart must list them sorted without regard to case;
        // plain byte order would put "Bob" before "alice".
        for (const char* n : {"zed", "Bob", "alice", "john@northrend"})
            run->form->AddEntry(n);
        run->ignore->Append("spammer");
        run->ignore->Append("Another");
        run->form->resize(200, 400);
        run->form->move(30, 40);
        run->form->PingToolbar()->show();
        // Saving happens in Exit(), and the closing brace then destroys this run before the next
        // one starts on the same file.
        run->form->Exit();
        EXPECT_EQ(run->tray.removes, 1);
        EXPECT_TRUE(messages.messages.isEmpty());
    }
    auto run = Start();
    EXPECT_EQ(run->form->Roster().Names(),
              (QList<QByteArray>{"alice", "Bob", "john@northrend", "zed"}));
    EXPECT_EQ(run->ignore->List().Names(), (QList<QByteArray>{"Another", "spammer"}));
    EXPECT_EQ(run->form->width(), 200);
    EXPECT_EQ(run->form->height(), 400);
    EXPECT_EQ(run->form->x(), 30);
    EXPECT_EQ(run->form->y(), 40);
    EXPECT_FALSE(run->form->PingToolbar()->isHidden());
    // Presence is not carried over a restart: an entry read from the file is Unknown until a reply
    // tells otherwise.
    for (int i = 0; i < run->form->Roster().Count(); ++i)
        EXPECT_EQ(run->form->Roster().At(i).presence, TPresence::Unknown);

    const TIniFile ini(Ini());
    // The keys under Users are positions in the sorted roster, so "alice" has key 0 although she
    // was added third.
    EXPECT_EQ(ini.ReadString("Users", "0", ""), "alice");
    EXPECT_EQ(ini.ReadString("Ignore", "Count", ""), "2");
    EXPECT_EQ(ini.ReadInteger("Toolbar:PingToolbar", "Rev", 0), 2000);
    EXPECT_EQ(ini.ReadString("Toolbar:StatusToolbar", "DockedTo", ""), "BottomDock");
}

// The main and status toolbars cannot be hidden: no built-in menu offers it, and a stored
// hidden state (from before) is ignored; the ping toolbar's is kept.
TEST_F(MainForm, OnlyThePingToolbarCanBeHidden)
{
    {
        TIniFile ini(Ini());
        TToolbarPosition hidden;
        hidden.visible = false;
        for (const char* name : {"MainToolbar", "StatusToolbar"}) {
            // Each of the two keeps its usual dock, so the stored entry is unusual only in being
            // hidden.
            hidden.dockedTo = qstrcmp(name, "MainToolbar") == 0 ? "TopDock" : "BottomDock";
            WriteToolbarPosition(ini, "Toolbar:", name, hidden);
        }
        // The counterpart to the two above: hidden by design but stored as visible. Its showing up
        // later proves that the stored layout was read at all.
        TToolbarPosition ping;
        ping.visible = true;
        ping.dockedTo = "BottomDock";
        WriteToolbarPosition(ini, "Toolbar:", "PingToolbar", ping);
    }
    auto run = Start();
    // isVisible() on a toolbar is true only while its window shows, so the window has to be shown
    // before the checks.
    run->form->show();
    for (const char* name : {"MainToolbar", "StatusToolbar"}) {
        const auto* tb = run->form->findChild<QToolBar*>(QString::fromLatin1(name));
        ASSERT_NE(tb, nullptr) << name;
        EXPECT_TRUE(tb->isVisible()) << name;
    }
    EXPECT_TRUE(run->form->PingToolbar()->isVisible()) << "the ping toolbar as stored";
    // QMainWindow opens this menu on a right click and offers the toolbars in it; a null menu
    // means nothing opens.
    EXPECT_EQ(run->form->createPopupMenu(), nullptr) << "no toolbar visibility menu";
}

// At the default size every command of the toolbars shows on the toolbar itself, none folded
// into its overflow, and so does the ping readout once pinging shows.
TEST_F(MainForm, EveryCommandShowsAtTheDefaultSize)
{
    auto run = Start();
    TMainForm& f = *run->form;
    // Hidden by default, so it is shown here to have its items checked as well.
    f.PingToolbar()->show();
    f.show();
    // Lets the pending layout run; before that the buttons do not have their final places and
    // visibility.
    QApplication::processEvents();
    for (QToolBar* tb : f.findChildren<QToolBar*>()) {
        for (QAction* a : tb->actions()) {
            // Separators and hidden actions have no visible button to look for and would fail the
            // checks for no reason.
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QWidget* w = tb->widgetForAction(a);
            ASSERT_NE(w, nullptr) << tb->objectName().toStdString();
            EXPECT_TRUE(w->isVisible()) << tb->objectName().toStdString() << ": "
                                        << a->objectName().toStdString() << " folded away";
        }
        // This is the name Qt gives to a toolbar's own overflow button. No button, or a hidden
        // one, both mean that nothing is folded.
        const auto* more = tb->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(more == nullptr || !more->isVisible()) << tb->objectName().toStdString();
    }
}

// Narrower than its commands, a toolbar folds them into an overflow; opened, it closes at a
// press on the roster below it, as a popup does.
TEST_F(MainForm, TheToolbarOverflowClosesAtAPressElsewhere)
{
    auto run = Start();
    TMainForm& f = *run->form;
    f.show();
    // Well below the 130 px the window is designed for, so at least one toolbar runs out of room.
    f.resize(70, 300);
    QApplication::processEvents();
    QToolButton* more = nullptr;
    for (QToolBar* tb : f.findChildren<QToolBar*>()) {
        auto* b = tb->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        // An overflow button may exist without being shown, so only a visible one counts. If
        // several toolbars fold, the last one found is used.
        if (b != nullptr && b->isVisible())
            more = b;
    }
    ASSERT_NE(more, nullptr) << "a toolbar folds at this width";
    more->click();
    ASSERT_TRUE(more->isChecked()) << "the overflow is open";
    // The press goes to the viewport because that is the widget in which an item view receives its
    // mouse events.
    QTest::mouseClick(f.UserList()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(more->isChecked()) << "a press on the roster closed it";
}

TEST_F(MainForm, EmptyRosterIsSavedAsCountZeroOnly)
{
    auto run = Start();
    run->form->Exit();
    QFile f(Ini());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    const qsizetype users = raw.indexOf("[Users]");
    ASSERT_GE(users, 0);
    // Cuts from the section's header up to the next opening bracket, so the comparison sees the
    // whole section and would notice a leftover numbered key.
    const QByteArray section = raw.mid(users, raw.indexOf('[', users + 1) - users);
    // Read as raw bytes, so the CRLF line end is part of what is checked.
    EXPECT_EQ(section.trimmed(), "[Users]\r\nCount=0");
}

TEST_F(MainForm, ToolbarLayoutMovesBetweenDocksAndIgnoresOtherRevisions)
{
    {
        auto run = Start();
        // The first run moves the toolbar from its default dock at the top, the second must find
        // it at the bottom, and the last must fall back to the default.
        run->form->addToolBar(Qt::BottomToolBarArea, run->form->PingToolbar());
        run->form->PingToolbar()->show();
        run->form->Exit();
    }
    {
        auto run = Start();
        EXPECT_EQ(run->form->toolBarArea(run->form->PingToolbar()), Qt::BottomToolBarArea);
        EXPECT_FALSE(run->form->PingToolbar()->isHidden());
        run->form->Exit();
    }
    {
        TIniFile ini(Ini());
        // The file still says BottomDock from the run before. With another revision number the
        // whole entry must be ignored, dock included.
        ini.WriteInteger("Toolbar:PingToolbar", "Rev", 1999);
        ini.WriteInteger("Toolbar:PingToolbar", "Visible", 0);
    }
    auto run = Start();
    EXPECT_TRUE(run->form->PingToolbar()->isHidden()) << "as designed: hidden";
    // This is the check that decides: the hidden state would also follow from the stored 0, but
    // the top dock can only come from the design.
    EXPECT_EQ(run->form->toolBarArea(run->form->PingToolbar()), Qt::TopToolBarArea);
}

// A new layout moves toolbars without hiding them on the way: the ping toolbar's shown state
// starts and parks pinging, and a move must not look like the person hiding and showing it.
TEST_F(MainForm, ANewToolbarLayoutMovesAShownToolbarWithoutHidingIt)
{
    // Counts HideToParent, which Qt sends when a widget is hidden explicitly, and returns false so
    // that the toolbar still receives its events. A hide followed at once by a show would leave no
    // trace in the final state, but it does here.
    struct HideCounter : QObject
    {
        int hides = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            hides += e->type() == QEvent::HideToParent;
            return false;
        }
    } counter;
    auto run = Start();
    run->form->show();
    run->form->PingToolbar()->show();
    run->form->PingToolbar()->installEventFilter(&counter);
    {
        TIniFile ini(Ini());
        ini.WriteInteger("Toolbar:PingToolbar", "Rev", 2000);
        ini.WriteInteger("Toolbar:PingToolbar", "Visible", 1);
        ini.WriteString("Toolbar:PingToolbar", "DockedTo", "BottomDock");
    }
    // Loads the layout into a window that is already showing, not at start; that is where a hide
    // on the way would matter.
    TBIniLoadPositions(run->form, Ini(), "Toolbar:");
    EXPECT_EQ(run->form->toolBarArea(run->form->PingToolbar()), Qt::BottomToolBarArea);
    EXPECT_FALSE(run->form->PingToolbar()->isHidden());
    EXPECT_EQ(counter.hides, 0);
    run->form->PingToolbar()->removeEventFilter(&counter);
}

TEST_F(MainForm, CloseBoxHidesAndSavesNothing)
{
    auto run = Start();
    run->form->show();
    run->form->AddEntry("x");
    // close() returns false because the window refuses the close event and hides itself instead,
    // so the program keeps running.
    EXPECT_FALSE(run->form->close());
    EXPECT_FALSE(run->form->isVisible());
    // Neither adding an entry nor the close box writes the file.
    EXPECT_FALSE(QFile::exists(Ini()));
    EXPECT_TRUE(run->tray.present);
    run->form->ShowHide();
    EXPECT_TRUE(run->form->isVisible());
    ASSERT_FALSE(run->tray.tips.isEmpty());
    EXPECT_EQ(run->tray.tips.last(), "VORN: Offline");
}

// A minimised main window is visible to Qt but not to the person: Show/Hide and a press on the
// tray bring it back, restored; a shown one is hidden by Show/Hide.
TEST_F(MainForm, ShowingTheMainWindowRestoresItFromMinimised)
{
    auto run = Start();
    TMainForm& f = *run->form;
    f.show();
    f.showMinimized();
    // Makes sure the window really was minimised; otherwise the next call would be an ordinary
    // hide.
    ASSERT_TRUE(f.isMinimized());
    f.ShowHide();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isMinimized()) << "Show/Hide restores";
    f.ShowHide();
    EXPECT_FALSE(f.isVisible()) << "and hides a window that shows";

    f.show();
    f.showMinimized();
    ASSERT_TRUE(f.isMinimized());
    f.TrayMouse(TTrayIcon::LeftButtonDown);
    EXPECT_FALSE(f.isMinimized()) << "a press on the tray restores";
    f.showMinimized();
    // Sent with no single press before it, so the double click has to restore the window by
    // itself.
    f.TrayMouse(TTrayIcon::LeftButtonDoubleClick);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isMinimized()) << "a double click shows, never hides, a minimised window";
}

TEST_F(MainForm, FailedSaveKeepsTheWindowAndTheNextExitTriesAgain)
{
    auto run = Start();
    run->form->AddEntry("keep");
    run->form->show();
    ASSERT_TRUE(QDir().mkdir(Ini())); // a folder where the file should be: no write succeeds
    run->form->Exit();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, "Unable to write to " + Ini());
    EXPECT_EQ(messages.messages[0].caption, "Error");
    EXPECT_TRUE(run->form->isVisible());
    EXPECT_TRUE(run->tray.present);
    // The flag stays set after the failed save. That is what makes the close() further down a
    // second attempt to exit, where it would normally just hide the window.
    EXPECT_TRUE(run->form->ExitFlag());

    ASSERT_TRUE(QDir().rmdir(Ini()));
    // With the folder out of the way the write succeeds, so this time the window goes and the
    // entry is in the file.
    run->form->close();
    EXPECT_FALSE(run->form->isVisible());
    EXPECT_EQ(TIniFile(Ini()).ReadString("Users", "0", ""), "keep");
}

// The session manager asks for the data at a checkpoint too, and the session goes on: what Exit
// saves is written, and the program stays as it was, its close box still only hiding it. A
// failed write shows no box there, which the session manager might wait for.
TEST_F(MainForm, ASessionSaveWritesWhatExitWritesAndTheProgramGoesOn)
{
    auto run = Start();
    for (const char* n : {"zed", "alice"})
        run->form->AddEntry(n);
    run->ignore->Append("spammer");
    run->form->resize(200, 400);
    run->form->show();
    run->form->CommitData();

    // Reads the file back while the program is still running, so the values can only have come
    // from CommitData().
    const TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadString("Users", "Count", ""), "2");
    EXPECT_EQ(ini.ReadString("Users", "0", ""), "alice");
    EXPECT_EQ(ini.ReadString("Ignore", "0", ""), "spammer");
    EXPECT_EQ(ini.ReadInteger("MainForm", "Height", -1), 400);
    EXPECT_EQ(ini.ReadInteger("Toolbar:MainToolbar", "Rev", 0), 2000);
    EXPECT_FALSE(run->form->Closed());
    // If the flag were left set, the next use of the close box would end the program instead of
    // hiding it.
    EXPECT_FALSE(run->form->ExitFlag());
    EXPECT_TRUE(run->tray.present);
    EXPECT_TRUE(run->form->isVisible());
    EXPECT_FALSE(run->form->close());
    EXPECT_FALSE(run->form->isVisible()) << "the close box still hides";

    // The saved file has to go first, since a folder cannot take the name of an existing file.
    // From here on no write can succeed.
    ASSERT_TRUE(QFile::remove(Ini()));
    ASSERT_TRUE(QDir().mkdir(Ini()));
    run->form->AddEntry("bob");
    run->form->CommitData();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_FALSE(run->form->Closed());
    EXPECT_EQ(run->tray.removes, 0);
}

// The session manager's "die" reaches the application as a request to quit: it is the log-off,
// saving and ending like Exit; once the program is ending, its own request to quit goes on.
TEST_F(MainForm, ARequestToQuitFromOutsideIsTheLogOff)
{
    auto run = Start();
    run->form->AddEntry("alice");
    run->form->show();
    // The handler is given the form, to see whether the program is already ending, and the log-off
    // to run if it is not.
    TQuitRequestFilter filter(QuitRequestHandler(*run->form, [&] { run->form->LogOffQuery(); }));
    qApp->installEventFilter(&filter);
    QEvent quit(QEvent::Quit);
    // sendEvent() delivers at once, and a filter on the application sees the event before the
    // application does, so the log-off is complete when this returns.
    QCoreApplication::sendEvent(qApp, &quit);
    qApp->removeEventFilter(&filter);

    EXPECT_TRUE(run->form->Closed());
    EXPECT_EQ(run->tray.removes, 1);
    EXPECT_EQ(TIniFile(Ini()).ReadString("Users", "0", ""), "alice");
    // With the form closed, the handler must return false, which lets the request pass on to the
    // application. The callback is there only to fail the test if it is run.
    EXPECT_FALSE(QuitRequestHandler(*run->form, [] { ADD_FAILURE() << "a second log-off"; })());
}

TEST_F(MainForm, AddQueuesAWhoisUnlessOffline)
{
    auto run = Start();
    TMainForm& f = *run->form;
    f.Login().Set(LoginState::Online);
    // A command already waiting shows where the new one goes: the whois for the added name must
    // come out at index 0, ahead of it.
    f.CommandQueue().AppendCommand("/whois waiting", CommandKind::Program);
    f.AddEntry("john@northrend");
    ASSERT_EQ(f.CommandQueue().Count(), 2);
    EXPECT_EQ(f.CommandQueue().At(0).text, "/whois john@northrend");
    EXPECT_EQ(f.CommandQueue().At(0).kind, CommandKind::Program);
    // The place reads "unknown" until a reply to the whois fills it in.
    EXPECT_EQ(f.Roster().At(f.Roster().FindEntry("john@northrend")).place, "unknown");

    f.Login().Set(LoginState::Offline);
    f.AddEntry("john@northrend");
    // Still the two commands from before: when offline the entry is added but no whois is queued
    // for it.
    EXPECT_EQ(f.CommandQueue().Count(), 2);
    EXPECT_EQ(f.Roster().Count(), 2) << "the same name twice gives two entries";
}

TEST_F(MainForm, AddUserDialog)
{
    auto run = Start();
    TAddUserForm& dialog = *run->addUser;
    dialog.show();
    EXPECT_TRUE(dialog.UserEdit()->text().isEmpty());
    // OK with an empty field reports the error and leaves the dialog open, so the user can go on
    // typing.
    dialog.OKButtonClick();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, "You haven't entered user's name!");
    EXPECT_EQ(messages.messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(run->form->Roster().Count(), 0);

    dialog.UserEdit()->setText(QStringLiteral(" Spaced Name "));
    dialog.OKButtonClick();
    EXPECT_FALSE(dialog.isVisible());
    // The name is taken as typed; the spaces at both ends are kept.
    EXPECT_EQ(run->form->Roster().Names(), QList<QByteArray>{" Spaced Name "});

    dialog.show(); // every showing starts empty
    EXPECT_TRUE(dialog.UserEdit()->text().isEmpty());
}

TEST_F(MainForm, TheKeysOfTheAddDialogAndOfTheList)
{
    auto run = Start();
    TAddUserForm& dialog = *run->addUser;
    // Handling the pending events after the key lets anything the key press posted take effect
    // before the checks.
    const auto press = [](QWidget* w, int key) {
        QTest::keyClick(w, Qt::Key(key));
        QCoreApplication::processEvents();
    };
    // Escape closes the dialog and adds nothing; Enter in the field is OK.
    dialog.show();
    dialog.UserEdit()->setText(QStringLiteral("never"));
    press(dialog.UserEdit(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(run->form->Roster().Count(), 0);
    dialog.show();
    dialog.UserEdit()->setText(QStringLiteral("john"));
    press(dialog.UserEdit(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    run->form->AddEntry("mary");
    EXPECT_EQ(run->form->Roster().Names(), (QList<QByteArray>{"john", "mary"}));

    // Delete on the list removes the selected entries.
    run->Select({1});
    // Row 1 is mary, as the roster is sorted, so john must be the one that remains.
    press(run->form->UserList(), Qt::Key_Delete);
    EXPECT_EQ(run->form->Roster().Names(), QList<QByteArray>{"john"});
}

TEST_F(MainForm, SelectionDrivesTheUserMenu)
{
    auto run = Start();
    TMainForm& f = *run->form;
    CurrentSettings().Change([](TSettings& s) { s.Anonymous = false; });
    f.Login().Set(LoginState::Online);
    // Added in the reverse of their sorted order: "john" ends up in row 0 and "john@northrend" in
    // row 1.
    f.AddEntry("john@northrend");
    f.AddEntry("john");
    // Rows: john, john@northrend.
    run->Select({1});
    EXPECT_TRUE(run->Action("ChatButton")->isVisible());
    EXPECT_TRUE(run->Action("StatsButton")->isVisible());
    EXPECT_TRUE(run->Action("War3StatsButton")->isVisible());
    EXPECT_TRUE(run->Action("War3xProfileButton")->isVisible());
    // The choice of statistics follows the form of the name: an entry with "@northrend" offers the
    // War3 commands and hides these two, while the plain "john" below offers StarStats and hides
    // the War3 profile.
    EXPECT_FALSE(run->Action("SexpStatsButton")->isVisible());
    EXPECT_FALSE(run->Action("AllStatsButton")->isVisible());
    EXPECT_TRUE(run->Action("RenameUserButton")->isEnabled());

    run->Select({0});
    EXPECT_FALSE(run->Action("War3ProfileButton")->isVisible());
    EXPECT_TRUE(run->Action("StarStatsButton")->isVisible());

    // With two entries selected only Delete still applies; Rename and Ignore are disabled.
    run->Select({0, 1});
    EXPECT_TRUE(run->Action("DeleteUserButton")->isEnabled());
    EXPECT_FALSE(run->Action("RenameUserButton")->isEnabled());
    EXPECT_FALSE(run->Action("IgnoreUserButton")->isEnabled());
    run->Action("DeleteUserButton")->trigger();
    // Both rows must go in one command, even though removing the first shifts the second.
    EXPECT_EQ(f.Roster().Count(), 0);
    EXPECT_FALSE(run->Action("DeleteUserButton")->isEnabled());

    f.Login().Set(LoginState::Offline);
    f.AddEntry("x");
    run->Select({0});
    // The entry is selected, so being offline is what hides Chat and Stats here.
    EXPECT_FALSE(run->Action("ChatButton")->isVisible());
    EXPECT_FALSE(run->Action("StatsButton")->isVisible());
}

TEST_F(MainForm, ClickQueuesWhoisForOneSelectedEntryWhileNotOffline)
{
    auto run = Start();
    TMainForm& f = *run->form;
    f.Login().Set(LoginState::Offline);
    f.AddEntry("a");
    f.AddEntry("b");
    run->Select({1});
    // Calls the click handler directly with row 1 selected; offline, it must queue nothing.
    f.UserListClick();
    EXPECT_EQ(f.CommandQueue().Count(), 0);
    f.Login().Set(LoginState::Away);
    f.UserListClick();
    ASSERT_EQ(f.CommandQueue().Count(), 1);
    EXPECT_EQ(f.CommandQueue().At(0).text, "/whois b");
    run->Select({0, 1});
    f.UserListClick();
    // The count stays at 1 because a click with two entries selected asks about neither.
    EXPECT_EQ(f.CommandQueue().Count(), 1);
}

TEST_F(MainForm, RenameInPlaceAndIgnore)
{
    auto run = Start();
    TMainForm& f = *run->form;
    f.Login().Set(LoginState::Offline);
    f.AddEntry("old");
    f.AddEntry("zz");
    // Marks the entry before the rename, so that it can be recognised after it has moved.
    f.Roster().SetPresence(0, TPresence::Online);
    QAbstractItemModel* model = f.UserList()->model();
    // Writing the edit role is what an in-place editor does when it commits. The new name sorts
    // after "zz", so the entry moves from row 0 to row 1.
    ASSERT_TRUE(model->setData(model->index(0, 0), QStringLiteral("zzz"), Qt::EditRole));
    EXPECT_EQ(f.Roster().Names(), (QList<QByteArray>{"zz", "zzz"}));
    // The presence has moved along with the entry; a rename done as delete and add would have lost
    // it.
    EXPECT_EQ(f.Roster().At(1).presence, TPresence::Online);
    EXPECT_EQ(f.CommandQueue().Count(), 0) << "a rename queues nothing";

    run->Select({1});
    run->Action("IgnoreUserButton")->trigger();
    run->Action("IgnoreUserButton")->trigger();
    // Ignoring the same name twice stores it twice, and the roster keeps its entry.
    EXPECT_EQ(run->ignore->List().Names(), (QList<QByteArray>{"zzz", "zzz"}));
    EXPECT_EQ(f.Roster().Count(), 2);
}

TEST_F(MainForm, MinimizeSettingIsReadAtCreation)
{
    {
        TIniFile ini(Ini());
        // Written before the start, since the setting is read while the program is being created.
        ini.WriteBool("Settings", "Minimize", true);
    }
    auto run = Start();
    EXPECT_TRUE(run->form->StartMinimized());
}

TEST_F(MainForm, SettingsCommandShowsTheDialogModallyAndItsThemeReachesTheMainWindow)
{
    {
        TIniFile ini(Ini());
        ini.WriteInteger("Users", "Count", 0); // not the first run
    }
    auto run = Start();
    TMainForm& f = *run->form;
    TSettingsHooks hooks;
    // Passes the dialog's choice of theme on to the main window, which is why the change can be
    // seen while the dialog is still open.
    hooks.setTheme = [&f](const QString& theme) { f.ThemeSwitcher()->SetTheme(theme); };
    TSettingsForm settings(Ini(), hooks);
    f.SetSettingsForm(&settings);

    QString themeWhileOpen;
    // Queued before the command, because trigger() does not return until the modal dialog closes.
    // The lambda runs inside the dialog's event loop, records the theme there and then cancels to
    // end that loop.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &settings);
        settings.findChild<QCheckBox*>(QStringLiteral("OfficeXPCheck"))->click();
        themeWhileOpen = f.ThemeSwitcher()->Theme();
        settings.CancelButtonClick();
    });
    run->Action("SettingsButton")->trigger();
    EXPECT_EQ(themeWhileOpen, "OfficeXP");
    EXPECT_EQ(f.ThemeSwitcher()->Theme(), "Default") << "Cancel switches back";
    EXPECT_FALSE(settings.isVisible());
}

TEST(PlainText, ToolTipsShowMarkupAsCharacters)
{
    // Holds tags, an ampersand, a line break and a double space, which an HTML reader would
    // otherwise interpret, drop or merge.
    const QString raw = QStringLiteral("* <b>x</b> & <img src=y>\n* program: a  b");
    QTextDocument doc;
    doc.setHtml(PlainTextToolTip(raw));
    // A round trip: the tool tip text is read as HTML, as Qt does with rich text, and must come
    // out as the very characters that went in.
    EXPECT_EQ(doc.toPlainText(), raw);
    EXPECT_TRUE(PlainTextToolTip(QString()).isEmpty());
}

TEST_F(MainForm, StatusButtonFollowsTheLoginState)
{
    auto run = Start();
    TMainForm& f = *run->form;
    auto* status = f.findChild<QToolButton*>(QStringLiteral("StatusButton"));
    // The order matters for the end of the test: Connecting comes last, so its caption is the one
    // that state None must leave on the button.
    const struct
    {
        LoginState state;
        const char* caption;
        int trayImage;
    } rows[] = {{LoginState::Online, "Online", kImgTrayOnline},
                {LoginState::Away, "Away", kImgTrayAway},
                {LoginState::Dnd, "DND", kImgTrayDnd},
                {LoginState::Offline, "Offline", kImgTrayOffline},
                {LoginState::Connecting, "Connecting...", kImgTrayConnecting}};
    for (const auto& row : rows) {
        f.Login().Set(row.state);
        // Brings the button and the tray up to date with the state set just before.
        run->program->Events().ShowLoginState();
        EXPECT_EQ(status->text(), row.caption);
        EXPECT_EQ(run->tray.tips.last(), QStringLiteral("VORN: ") + QLatin1String(row.caption));
        EXPECT_EQ(run->program->TrayImage(), row.trayImage) << row.caption;
        // Copies of one QIcon share a cache key, so equal keys show that the tray was given the
        // icon from the image list.
        EXPECT_EQ(run->tray.icons.last(), ImageIcon(row.trayImage).cacheKey()) << row.caption;
    }
    // A state outside the table leaves the button and still shows the status tip.
    f.Login().Set(LoginState::None);
    run->program->Events().ShowLoginState();
    EXPECT_EQ(status->text(), "Connecting...");
}

TEST_F(MainForm, PresenceCommandsQueueAtTheHeadInReverseOrder)
{
    auto run = Start();
    TMainForm& f = *run->form;
    struct Case
    {
        const char* what;
        LoginState state;
        // A pointer to a member function lets one loop run the three different button handlers.
        void (TMainForm::*command)();
        QList<QByteArray> head; // the queue's head after the command, first to leave first
    };
    // Away and DND are switches: the active one is sent again to turn it off. Changing from DND to
    // Away needs "/dnd" first and "/away" second. As commands go in at the head, "/away" is put in
    // first and "/dnd" then lands before it.
    const Case cases[] = {
        {"Away while dnd", LoginState::Dnd, &TMainForm::AwayButtonClick, {"/dnd", "/away"}},
        {"DND while away", LoginState::Away, &TMainForm::DNDButtonClick, {"/away", "/dnd"}},
        {"Away while online", LoginState::Online, &TMainForm::AwayButtonClick, {"/away"}},
        {"Away while away", LoginState::Away, &TMainForm::AwayButtonClick, {}},
        {"DND while dnd", LoginState::Dnd, &TMainForm::DNDButtonClick, {}},
        {"Online while away", LoginState::Away, &TMainForm::OnlineButtonClick, {"/away"}},
        {"Online while dnd", LoginState::Dnd, &TMainForm::OnlineButtonClick, {"/dnd"}},
        {"Online while online", LoginState::Online, &TMainForm::OnlineButtonClick, {}},
        {"Online while connecting", LoginState::Connecting, &TMainForm::OnlineButtonClick, {}},
    };
    for (const Case& c : cases) {
        f.CommandQueue().Clear();
        // Stands for a command already waiting; it must come out last in all the cases, or alone
        // where the command does nothing.
        f.CommandQueue().AppendCommand("/whois waiting", CommandKind::Program);
        f.Login().Set(c.state);
        (f.*c.command)();
        QList<QByteArray> queue;
        for (int i = 0; i < f.CommandQueue().Count(); ++i)
            queue.append(f.CommandQueue().At(i).text);
        EXPECT_EQ(queue, c.head + QList<QByteArray>{"/whois waiting"}) << c.what;
    }
}

TEST_F(MainForm, StatisticsAndProfilesUseTheSelectedEntry)
{
    auto run = Start();
    TMainForm& f = *run->form;
    f.Login().Set(LoginState::Offline);
    f.AddEntry("john");
    f.AddEntry("john@northrend");
    run->Select({0});
    run->Action("AllStatsButton")->trigger();
    // One action queues three commands, and they must stand in the order in which they are to be
    // sent.
    ASSERT_EQ(f.CommandQueue().Count(), 3);
    EXPECT_EQ(f.CommandQueue().At(0).text, "/stats john sexp");
    EXPECT_EQ(f.CommandQueue().At(1).text, "/stats john star");
    EXPECT_EQ(f.CommandQueue().At(2).text, "/stats john w2bn");
    run->Select({1});
    run->Action("War3xStatsButton")->trigger();
    // The three earlier commands are still waiting, so index 0 shows that the new one went in
    // ahead of them.
    EXPECT_EQ(f.CommandQueue().At(0).text, "/stats john@northrend w3xp");

    QList<QUrl> opened;
    {
        // Takes the place of the real browser call until the block ends, so the address is
        // recorded and nothing is opened.
        const THandlerGuard<BrowserHandler> browser(SetBrowserHandler,
                                                    [&](const QUrl& u) { opened.append(u); });
        run->Action("War3ProfileButton")->trigger();
    }
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), "www.battle.net");
    EXPECT_EQ(opened[0].path(), "/war3/ladder/war3-player-profile.aspx");
    // The entry "john@northrend" is split at the sign: the part after it becomes the gateway and
    // the part before it the player.
    EXPECT_EQ(opened[0].query(), "Gateway=northrend&PlayerName=john");
}

TEST_F(MainForm, AnonymousAccessHidesAwayAndDndInTheStatusMenu)
{
    auto run = Start();
    // The status button's menu and the tray's Status menu, which hold the same items.
    auto* statusMenu = run->form->findChild<QMenu*>(QStringLiteral("StatusMenu"));
    ASSERT_NE(statusMenu, nullptr);
    ASSERT_NE(run->Action("TrayStatusButton"), nullptr);
    QMenu* trayStatus = run->Action("TrayStatusButton")->menu();
    ASSERT_NE(trayStatus, nullptr);
    // The items are shared between the menus, so each menu has to update them when it opens. The
    // first pass ends with them visible, and the second menu must therefore hide them again by its
    // own signal.
    for (QMenu* menu : {statusMenu, trayStatus}) {
        for (bool anonymous : {true, false}) {
            CurrentSettings().Change([&](TSettings& s) { s.Anonymous = anonymous; });
            // Raises the signal without opening the menu, which would otherwise wait for input.
            emit menu->aboutToShow();
            EXPECT_EQ(run->Action("AwayButton")->isVisible(), !anonymous);
            EXPECT_EQ(run->Action("DNDButton")->isVisible(), !anonymous);
            EXPECT_TRUE(run->Action("OnlineButton")->isVisible());
        }
    }
}

TEST_F(MainForm, OnlineNoticesAndTheTrayTimer)
{
    TTimings t;
    t.trayNoticeMs = 300;
    auto run = [&] {
        // The short time is in force only while the program is built; the guard is gone when the
        // lambda returns, yet the notice timer must still use the 300 ms.
        const TTimingsGuard shortTray(t);
        return Start();
    }();
    TMainForm& f = *run->form;
    f.Login().Set(LoginState::Offline);
    f.AddEntry("john");
    f.AddEntry("mary");
    // A notice marks a change to online, so both entries start from a known offline state.
    f.Roster().SetPresence(0, TPresence::Offline);
    f.Roster().SetPresence(1, TPresence::Offline);
    run->program->Notices().ShowStatusTip();

    QList<QString> sounds;
    const THandlerGuard<SoundHandler> sound(
        SetSoundHandler, [&](const QString& path, bool) { sounds.append(path); });
    // The command names the user in capitals while the roster has "john"; the reply must still
    // find the entry.
    TReplyContext ctx{"/whois", "JOHN"};
    run->program->Events().InterpretWhois("1018 INFO \"john is using X in the channel C.\"", ctx,
                                          TDialect::Classic);
    EXPECT_EQ(run->tray.tips.last(), "VORN: User john is online");
    EXPECT_EQ(run->program->TrayImage(), kImgUsers);
    EXPECT_EQ(sounds, QList<QString>{"sounds/online.wav"});
    // The place comes from the text of the reply: "in the channel C." becomes "channel: C".
    EXPECT_EQ(f.Roster().At(0).place, "channel: C");

    // A second notice a while later replaces the first; the timer keeps its first start.
    SpinUntil([] { return false; }, std::chrono::milliseconds(150));
    CurrentSettings().Change([](TSettings& s) { s.Sounds = false; });
    ctx = {"/whois", "mary"};
    run->program->Events().InterpretWhois("1018 INFO \"mary is using X in a private game.\"", ctx,
                                          TDialect::Classic);
    EXPECT_EQ(run->tray.tips.last(), "VORN: User mary is online");
    EXPECT_EQ(sounds.size(), 1) << "sounds off: the tray notice only";
    // About 150 of the 300 ms have passed, so roughly 150 are left. A restarted timer would show
    // close to 300, and the limit of 200 tells the two apart.
    EXPECT_LE(run->program->Notices().TrayTimer().remainingTime(), 200)
        << "the second notice did not restart it";
    // When the time is up the tray goes back to the login state, for both the tip and the picture.
    ASSERT_TRUE(SpinUntil([&] { return run->tray.tips.last() == "VORN: Offline"; }));
    EXPECT_EQ(run->program->TrayImage(), kImgTrayOffline);
    EXPECT_FALSE(run->program->Notices().TrayTimer().isActive());

    // The not-logged-on error ends the command's context.
    ctx = {"/whois", "mary"};
    // The reply names no user, so the entry to mark offline has to come from the context, which is
    // then cleared.
    run->program->Events().InterpretWhois("1019 ERROR \"That user is not logged on.\"", ctx,
                                          TDialect::Classic);
    EXPECT_TRUE(ctx.command.isEmpty());
    EXPECT_EQ(f.Roster().At(1).presence, TPresence::Offline);
}

TEST_F(MainForm, ALongTrayHintIsCutTo127Characters)
{
    auto run = Start();
    run->program->Notices().Post(QString(300, QLatin1Char('x')), TTrayPicture::Users, false);
    EXPECT_EQ(run->program->TrayHint().size(), 300) << "the field keeps the whole text";
    // The cut is the tray icon's own.
    TTrayIcon tray;
    // A real tray icon is used here, because the recording one only keeps what it is given.
    tray.Add();
    QPixmap picture(16, 16);
    picture.fill(Qt::blue);
    tray.Update(QIcon(picture), run->tray.tips.last());
    // Of the 300 characters, the icon's tip keeps the first 127.
    EXPECT_EQ(tray.Tip(), QString(127, QLatin1Char('x')));
    tray.Remove();
}

TEST_F(MainForm, DoubleClickOnTheTrayTogglesTheWindow)
{
    auto run = Start();
    run->form->show();
    // Raises the tray's signal by hand, so the path from the signal to the window is tested as
    // well as the handler.
    emit run->tray.mouseEvent(TTrayIcon::LeftButtonDoubleClick);
    EXPECT_FALSE(run->form->isVisible());
    emit run->tray.mouseEvent(TTrayIcon::LeftButtonDoubleClick);
    EXPECT_TRUE(run->form->isVisible());
}

TEST_F(MainForm, TheTrayMenuAndTheSinglePresses)
{
    auto run = Start();
    // The right press opens this menu at the pointer: the tray does that with the menu it got.
    QMenu* menu = run->tray.menu;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, run->form->TrayMenu());
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->objectName(), "ShowHideButton");
    EXPECT_EQ(items[0]->text(), "Show/Hide");
    EXPECT_TRUE(items[0]->font().bold()) << "the default item";
    // The bold font is only how the item looks; this checks that it is also the menu's default
    // action.
    EXPECT_EQ(menu->defaultAction(), items[0]);
    ASSERT_NE(items[1]->menu(), nullptr);
    EXPECT_EQ(items[1]->text(), "Status");
    QStringList status;
    for (const QAction* a : items[1]->menu()->actions()) {
        // Hidden items stay in the menu's list, so only those a user would see are collected.
        if (a->isVisible())
            status.append(a->text());
    }
    EXPECT_EQ(status, (QStringList{"Online", "Away", "DND", "Offline"}));
    ASSERT_NE(items[2]->menu(), nullptr);
    EXPECT_EQ(items[2]->menu()->objectName(), "TrayNewConversationsMenu");
    // The submenu is always part of the menu and is merely hidden while nothing waits, which keeps
    // the positions of the items fixed.
    EXPECT_FALSE(items[2]->isVisible()) << "no conversation waits";
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->objectName(), "ExitButton");
    EXPECT_EQ(items[4]->text(), "Exit");

    // A single left press brings the program's window that was active last forward, also once
    // the click on the tray has taken the activation away; it never shows a hidden one.
    run->form->show();
    QWidget other;
    other.show();
    other.activateWindow();
    // The window system activates windows in its own time, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == &other; }));
    // A window that is none of the program's, as another program's would be, takes the activation.
    QWindow elsewhere;
    elsewhere.show();
    elsewhere.requestActivate();
    ASSERT_TRUE(SpinUntil([&] { return QGuiApplication::focusWindow() == &elsewhere; }));
    // The focus is now in a bare QWindow, which is no widget, so Qt reports no active widget
    // window. That is the state a click on the tray leaves behind.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    emit run->tray.mouseEvent(TTrayIcon::LeftButtonDown);
    EXPECT_TRUE(SpinUntil([&] { return QApplication::activeWindow() != nullptr; }));
    // The window that was active last comes back, not simply the main window.
    EXPECT_EQ(QApplication::activeWindow(), &other);
    elsewhere.hide();
    other.hide();
    run->form->hide();
    emit run->tray.mouseEvent(TTrayIcon::LeftButtonDown);
    // With both windows hidden, a single press has nothing to bring forward and must not show the
    // main window.
    EXPECT_FALSE(run->form->isVisible());
    run->form->show();
    emit run->tray.mouseEvent(TTrayIcon::LeftButtonDown);
    // On a window that shows, a single press leaves it visible; only the double click and
    // Show/Hide hide it.
    EXPECT_TRUE(run->form->isVisible());
    emit run->tray.mouseEvent(TTrayIcon::RightButtonDown);
    EXPECT_TRUE(run->form->isVisible()) << "the right press leaves the window as it is";
    // Show/Hide from the menu is the double click's toggle.
    items[0]->trigger();
    EXPECT_FALSE(run->form->isVisible());
    items[0]->trigger();
    EXPECT_TRUE(run->form->isVisible());
}

TEST_F(MainForm, WithoutANotificationAreaTheCloseBoxMinimises)
{
    auto run = Start(/*trayAvailable=*/false);
    run->form->show();
    // A tool window has no task bar button, and with no tray icon the user would have no way back
    // to it.
    EXPECT_FALSE(run->form->windowFlags().testFlag(Qt::Tool)) << "reachable from the task bar";
    EXPECT_FALSE(run->form->close());
    // Qt counts a minimised window as visible, so both checks are needed to tell minimised from
    // hidden.
    EXPECT_TRUE(run->form->isVisible());
    EXPECT_TRUE(run->form->isMinimized());
}

TEST_F(MainForm, StartMinimizedHidesTheWindowOnlyWhenTheTrayCanBringItBack)
{
    {
        TIniFile ini(Ini());
        ini.WriteString("Settings", "Minimize", "1");
    }
    // The file asks for a minimised start in both rounds; only the tray's availability changes.
    // With a tray the window stays hidden, without one it must appear minimised, so that it can be
    // reached.
    for (const bool tray : {true, false}) {
        auto run = Start(tray);
        ASSERT_TRUE(run->created);
        run->form->ShowAtStart();
        EXPECT_EQ(run->form->isVisible(), !tray) << "tray " << tray;
        if (!tray) {
            EXPECT_TRUE(run->form->isMinimized());
        }
    }
    // With the setting off the window opens normally, even though the tray could bring it back.
    TIniFile(Ini()).WriteString("Settings", "Minimize", "0");
    auto run = Start(true);
    run->form->ShowAtStart();
    EXPECT_TRUE(run->form->isVisible());
    EXPECT_FALSE(run->form->isMinimized());
}
