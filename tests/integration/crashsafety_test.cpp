// What a kill leaves: a child that writes the way the program does is killed at many random
// moments, and every time the file must be a whole version, the one before the kill or the one
// after, with nothing lost of what was there.
#include "ExitSaveVersions.h"
#include "PresenceVersions.h"
#include "config/ListSection.h"
#include "platform/IniFile.h"
#include "support/KillHarness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// The version a file's roster belongs to, from its first name; -1 when there is none.
int VersionOf(const QList<QByteArray>& users)
{
    if (users.isEmpty() || !users.front().startsWith('u'))
        return -1;
    bool ok = false;
    const int k = users.front().mid(1, users.front().indexOf('.') - 1).toInt(&ok);
    return ok ? k : -1;
}

QList<TNamedToolbarPosition> Toolbars(const TIniFile& ini)
{
    QList<TNamedToolbarPosition> out;
    for (const TNamedToolbarPosition& t : ToolbarsVersion(0)) {
        if (const auto pos = ReadToolbarPosition(ini, kToolbarPrefix, t.toolbar))
            out.append({t.toolbar, *pos});
    }
    return out;
}

} // namespace

TEST(CrashSafety, KillsDuringTheExitSaveLeaveTheOldOrTheNewVersionWhole)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Vorn.ini"));
    // Parts of the file the exit save does not own, which it must keep byte for byte.
    const QByteArray foreign = "; kept by hand\r\n[Settings]\r\nGateway=127.0.0.1\r\n"
                               "User=some one\r\n[Extra]\r\nKey = value with blanks \r\n";
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    SaveExitState(ini, ExitStateVersion(0));

    int onDisk = 0;
    int unchanged = 0; // killed before its write replaced the file
    int replaced = 0;
    KillHarness harness(QStringLiteral(VORN_CRASH_CHILD), {QStringLiteral("exit-save"), dir.path()},
                        KillSeed(20240601u));
    const bool ran = harness.Run(KillCount(), [&](const KillHarness::Point& p) {
        const QByteArray bytes = FileContents(ini);
        const TIniFile file(ini);
        const QList<QByteArray> users = ReadListSection(file, "Users");
        const int k = VersionOf(users);
        const TExitState expected = ExitStateVersion(k);
        const QRect bounds(
            file.ReadInteger("MainForm", "Left", -1), file.ReadInteger("MainForm", "Top", -1),
            file.ReadInteger("MainForm", "Width", -1), file.ReadInteger("MainForm", "Height", -1));
        const int before = p.SavedBefore(onDisk);
        const std::string where = p.Where();
        EXPECT_TRUE(k == before || k == before + 1)
            << where << ": version " << k << " on disk, " << before << " saved before";
        EXPECT_EQ(users, expected.users) << where;
        EXPECT_EQ(ReadListSection(file, "Ignore"), *expected.ignored) << where;
        EXPECT_EQ(bounds, expected.bounds) << where;
        EXPECT_EQ(Toolbars(file), expected.toolbars) << where;
        EXPECT_TRUE(bytes.startsWith(foreign)) << where << ": the parts the save does not own";
        ++(k == before ? unchanged : replaced);
        onDisk = k;
        return !::testing::Test::HasFailure();
    });
    ASSERT_TRUE(ran) << harness.Error();
    EXPECT_GE(harness.Kills(), KillCount());

    // A kill between creating the temporary and renaming it over the file leaves the temporary
    // behind: litter, never a loss.
    const QStringList left =
        QDir(dir.path()).entryList({QStringLiteral(".Vorn.ini.*")}, QDir::Hidden | QDir::Files);
    std::printf("exit save: %s; the kill left the last saved version %d times, the one being "
                "written %d times; %d temporaries left behind\n",
                harness.Summary().c_str(), unchanged, replaced, int(left.size()));
    harness.RecordProperties();
}

TEST(CrashSafety, KillsDuringPresenceAppendsAndCompactionsLeaveOnlyWholeLines)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("presence.log"));
    int onDisk = 0;
    int unchanged = 0;
    int added = 0;
    KillHarness harness(QStringLiteral(VORN_CRASH_CHILD),
                        {QStringLiteral("presence-append"), dir.path()}, KillSeed(20270102u));
    const bool ran = harness.Run(KillCount(), [&](const KillHarness::Point& p) {
        const TPresenceLoad load = ParsePresenceLog(FileContents(log));
        const int before = p.SavedBefore(onDisk);
        const std::string where = p.Where();
        const int lines = int(load.lines);
        EXPECT_FALSE(load.tornTail) << where;
        EXPECT_EQ(load.skipped, 0) << where;
        EXPECT_TRUE(lines == before || lines == before + 1)
            << where << ": " << lines << " lines, " << before << " when the last write returned";
        // Every line is the change written as that line, whole.
        QByteArray expected;
        for (int k = 0; k < lines; ++k)
            expected += PresenceLine(PresenceChangeVersion(k));
        EXPECT_EQ(load.store.LinesSince(0), expected) << where;
        ++(lines == before ? unchanged : added);
        onDisk = lines;
        return !::testing::Test::HasFailure();
    });
    ASSERT_TRUE(ran) << harness.Error();
    EXPECT_GE(harness.Kills(), KillCount());
    std::printf("presence log: %s; the kill left the last written line %d times, the one being "
                "written %d times; %d lines in the log\n",
                harness.Summary().c_str(), unchanged, added, onDisk);
    harness.RecordProperties();
}
