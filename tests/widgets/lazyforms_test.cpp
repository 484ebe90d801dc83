// The windows that start hidden, made only when first needed: what they hold from the start
// (the console's lines, the ignore list, the ping figures) is there when they appear.
#include "app/ui/AboutUnit.h"
#include "app/ui/MainUnit.h"
#include "app/ui/UserListView.h"
#include "config/Settings.h"
#include "conversations/IgnoreList.h"
#include "conversations/ui/ChatWindows.h"
#include "conversations/ui/IgnoreUnit.h"
#include "gateway/ConsoleLog.h"
#include "gateway/ui/ConsoleLogView.h"
#include "gateway/ui/ConsoleUnit.h"
#include "ping/ui/PingUnit.h"
#include "platform/IniFile.h"
#include "platform/ui/RowListView.h"
#include "support/Recorders.h"
#include "support/TestMainForm.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using namespace vorn::test;

namespace {

// Starts a program whose secondary windows are given as factories instead of finished forms. The
// counters show how often a factory ran, and the models the windows display belong to the fixture,
// so they exist and fill up before any window does.
class LazyForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings are shared by the whole process, so values left by an earlier test are
        // replaced by the defaults first.
        CurrentSettings().Assign(TSettings{});
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("lock"))));
        // The ignore list is written to the file and loaded into the model before the program
        // exists, so the name is in force with no ignore window made.
        TIniFile(Ini()).WriteString("Ignore", "Count", "1");
        TIniFile(Ini()).WriteString("Ignore", "0", "Spammer");
        LoadIgnoreList(ignoreList, TIniFile(Ini()));
        program = MakeTestProgram(dir.path(), &tray, 1);
        main = &program->MainForm();
        ASSERT_TRUE(program->Create());
        // The factory keeps ownership in the fixture and hands the main window a plain pointer.
        // The form is built on the existing log model, which is how it can show lines older than
        // itself.
        main->SetConsoleForm(&consoleLog, [this] {
            ++consoleMade;
            console = std::make_unique<TConsoleForm>(&main->CommandQueue(), &consoleLog);
            return console.get();
        });
        main->SetIgnoreForm(&ignoreList, [this] {
            ++ignoreMade;
            ignore = std::make_unique<TIgnoreForm>(&ignoreList);
            return ignore.get();
        });
        main->SetPingForm([this] {
            ++pingMade;
            ping = std::make_unique<TPingForm>();
            return ping.get();
        });
        main->SetAboutForm([this] {
            ++aboutMade;
            about = std::make_unique<TAboutForm>();
            return about.get();
        });
    }
    void TearDown() override
    {
        // The main window was handed plain pointers to the forms, so the program goes first and
        // the forms after it.
        program.reset();
        main = nullptr;
        console.reset();
        ignore.reset();
        ping.reset();
        about.reset();
    }
    QString Ini() const { return dir.filePath(QStringLiteral("Vorn.ini")); }
    QAction* Action(const char* name) const
    {
        return main->findChild<QAction*>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    MessageRecorder messages;
    RecordingTray tray;
    TConsoleLogModel consoleLog;
    TIgnoreListModel ignoreList;
    std::unique_ptr<TProgram> program;
    TMainForm* main = nullptr;
    std::unique_ptr<TConsoleForm> console;
    std::unique_ptr<TIgnoreForm> ignore;
    std::unique_ptr<TPingForm> ping;
    std::unique_ptr<TAboutForm> about;
    int consoleMade = 0, ignoreMade = 0, pingMade = 0, aboutMade = 0;
};

} // namespace

TEST_F(LazyForms, TheConsoleMadeLateShowsEveryLineFromTheStartAndIsMadeOnce)
{
    program->Events().LogReceivedLine("1018 INFO first");
    program->Events().LogReceivedLine("1018 INFO second");
    // Two lines have arrived by now and gone into the model alone; logging must not be what
    // creates the window.
    EXPECT_EQ(consoleMade, 0);
    Action("ConsoleButton")->trigger();
    ASSERT_EQ(consoleMade, 1);
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(console->LogMemo()->model()->rowCount(), 2);
    // Compares addresses: the window shows the shared model itself, not a copy filled at creation,
    // so the third line below reaches it too.
    EXPECT_EQ(&console->Log(), &consoleLog);
    program->Events().LogReceivedLine("1018 INFO third");
    EXPECT_EQ(console->LogMemo()->model()->rowCount(), 3);
    // Opening again after a hide must reuse the same form, so the counter stays at 1.
    console->hide();
    Action("ConsoleButton")->trigger();
    EXPECT_EQ(consoleMade, 1);
    EXPECT_TRUE(console->isVisible());
}

TEST_F(LazyForms, TheIgnoreListWorksBeforeItsWindowIsMadeAndTheWindowShowsIt)
{
    // The sender is in capitals while the stored name is "Spammer", so the match has to ignore
    // case.
    program->Events().ShowWhisper("1004 WHISPER SPAMMER 0010 \"buy gold\"");
    EXPECT_EQ(main->ChatWindows().Find("SPAMMER"), nullptr) << "dropped from the first line";
    main->Roster().Append("Bob");
    main->UserList()->selectionModel()->select(main->UserList()->model()->index(0, 0),
                                               QItemSelectionModel::Select);
    main->IgnoreUserButtonClick();
    // "Bob" was added last but comes first, because the list keeps its names sorted. The name also
    // reached the model while the window was still unmade.
    EXPECT_EQ(ignoreList.Names(), (QList<QByteArray>{"Bob", "Spammer"}));
    EXPECT_EQ(ignoreMade, 0);
    Action("IgnoreListButton")->trigger();
    ASSERT_EQ(ignoreMade, 1);
    EXPECT_EQ(&ignore->List(), &ignoreList);
    EXPECT_EQ(ignore->IgnoreList()->model()->rowCount(), 2);
}

TEST_F(LazyForms, ThePingWindowIsMadeByTheFirstFiguresOnly)
{
    EXPECT_EQ(pingMade, 0);
    program->PingUpdate(TPingResult{17});
    ASSERT_EQ(pingMade, 1);
    // The result that caused the window to be made must itself be counted; a tally of 0 here would
    // mean the first figure was lost.
    EXPECT_EQ(ping->Tally().stats.transmitted, 1);
    main->PingToolbar()->PingDetailsButtonClick();
    EXPECT_EQ(pingMade, 1);
    EXPECT_TRUE(ping->isVisible());
}

TEST_F(LazyForms, NothingIsMadeUntilOpenedAndTheAboutBoxOnce)
{
    main->show();
    EXPECT_EQ(consoleMade + ignoreMade + pingMade + aboutMade, 0);
    // The closing is queued before trigger(), since a modal box holds that call until it is
    // closed. The lambda reads about only when the timer fires, by which time the factory has
    // filled it in.
    QTimer::singleShot(0, [this] { about->done(0); });
    Action("AboutButton")->trigger();
    QTimer::singleShot(0, [this] { about->done(0); });
    Action("AboutButton")->trigger();
    EXPECT_EQ(aboutMade, 1);
}
