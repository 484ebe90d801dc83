// Stored files that are hostile by their size, against the real program: it must start quickly
// on its defaults, say so, and never replace what it could not read.
#include "app/ui/MainUnit.h"
#include "config/Settings.h"
#include "platform/IniFile.h"
#include "support/Recorders.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

// One byte beyond the limit: were it read, the roster and the bounds at its head would show.
TEST(HostileFiles, ASettingsFileBeyondTheLimitIsNotReadAndNeverReplaced)
{
    const TSettingsGuard settingsGuard;
    QTemporaryDir dir;
    RecordingTray tray;
    MessageRecorder messages;
    const std::unique_ptr<TProgram> program = MakeTestProgram(dir.path(), &tray);
    const QString ini = QFileInfo(dir.filePath(QStringLiteral("Vorn.ini"))).absoluteFilePath();
    const QByteArray head = "[Users]\r\nCount=1\r\n0=alice\r\n[MainForm]\r\nWidth=500\r\n";
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
    }
    ASSERT_TRUE(QFile::resize(ini, kMaxIniFileBytes + 1));

    ASSERT_TRUE(program->Create());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].caption, kCaptionError);
    EXPECT_EQ(messages.messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(messages.messages[0].text.contains(ini)) << messages.messages[0].text.toStdString();
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("larger than 64 MiB")))
        << messages.messages[0].text.toStdString();
    EXPECT_EQ(program->Roster().Count(), 0) << "the file was read";
    EXPECT_EQ(program->MainForm().width(), program->MainForm().DefaultWidth())
        << "the file was read";

    program->MainForm().AddEntry("bob");
    program->MainForm().show();
    program->MainForm().Exit();
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(messages.messages[1].text,
              "Unable to write to " + ini + ". It is larger than 64 MiB, so it was not read.");
    EXPECT_FALSE(program->MainForm().isVisible())
        << "a file that can never be written does not keep the program from ending";
    EXPECT_EQ(QFileInfo(ini).size(), kMaxIniFileBytes + 1);
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(head.size()), head);
}
