// The focus after a dialog, under a real window manager: it returns to the window the dialog
// was opened from, never to another window of the program where typing would whisper.
#include "app/ui/AddUserUnit.h"
#include "app/ui/Composition.h"
#include "app/ui/MainUnit.h"
#include "conversations/ui/ChatUnit.h"
#include "conversations/ui/ChatWindows.h"
#include "support/Recorders.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"
#include "support/WhenModal.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

TEST(DialogFocus, AfterAddUserTheFocusIsBackInTheMainWindow)
{
    const TTimingsGuard timingsGuard;
    const TSettingsGuard settingsGuard;
    QTemporaryDir dir;
    RecordingTray tray;
    MessageRecorder messages;
    auto program = MakeTestProgram(dir.path(), &tray);
    ASSERT_TRUE(program->Create());
    TMainForm& form = program->MainForm();
    TChatForm* chat = program->ChatWindows().Open("friend");
    chat->show();
    // The person was typing there: and the window manager's own activation of a new window is
    // over before the main window takes the keyboard, not still on its way.
    chat->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(chat));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    WhenModal<TAddUserForm>([](TAddUserForm& d) {
        d.findChild<QLineEdit*>(QStringLiteral("UserEdit"))->setText(QStringLiteral("Kelly"));
        d.OKButtonClick();
    });
    form.AddUserButtonClick();
    EXPECT_EQ(form.Roster().Names(), QList<QByteArray>{"Kelly"});
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form)) << "the focus is back where it was";
    EXPECT_NE(QApplication::activeWindow(), chat);
}
