// Focus under a real window manager: what opens by itself never takes the keyboard.
#include "app/ui/Composition.h"
#include "app/ui/MainUnit.h"
#include "config/Timing.h"
#include "conversations/ui/ChatUnit.h"
#include "conversations/ui/ChatWindows.h"
#include "support/Recorders.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

class Focus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = MakeTestProgram(dir.path(), &tray);
        ASSERT_TRUE(program->Create());
    }
    void TearDown() override { program.reset(); }

    const TTimingsGuard timingsGuard;
    const TSettingsGuard settingsGuard;
    QTemporaryDir dir;
    RecordingTray tray;
    MessageRecorder messages;
    std::unique_ptr<TProgram> program;
};

} // namespace

// The person types to a friend when a stranger's whisper opens a window: the keyboard stays
// with the friend's window, one Enter away from sending it there, not to the stranger.
TEST_F(Focus, AWindowThatOpensByItselfTakesNoFocus)
{
    TChatForm* typing = program->ChatWindows().Open("friend");
    typing->show();
    typing->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(typing));
    typing->MsgEdit()->setFocus();
    program->Events().ShowWhisper("1004 WHISPER Stranger 0010 \"psst\"");
    TChatForm* w = program->ChatWindows().Find("stranger");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // Something that must not happen has no event to wait for: a bounded look for it.
    EXPECT_FALSE(QTest::qWaitFor([&] { return QApplication::activeWindow() != typing; }, 500))
        << "the new window took the activation";
    EXPECT_EQ(QApplication::activeWindow(), typing);
    EXPECT_EQ(QApplication::focusWidget(), typing->MsgEdit());
    EXPECT_TRUE(w->isVisible());
}
