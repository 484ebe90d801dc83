// A child appending conversations to a history log, as a chat window's close does, is killed at
// many random moments; every time the log must load and hold every conversation it held
// before, with at most the one being written added whole.
#include "HistoryVersions.h"
#include "support/KillHarness.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

TEST(HistoryKill, ALogKilledAtAnyPointKeepsEveryConversation)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("john"));
    // A log with some years in it already, so that every write copies something.
    for (int n = 0; n < 20; ++n)
        AddConversation(log, HistoryConversation(n));

    int onDisk = 20;
    int unchanged = 0;
    int appended = 0;
    KillHarness harness(QStringLiteral(VORN_CRASH_CHILD),
                        {QStringLiteral("history-append"), dir.path()}, KillSeed(20240602u));
    const bool ran = harness.Run(KillCount(), [&](const KillHarness::Point& p) {
        const int held = HistoryConversationsIn(FileContents(log));
        const int before = p.SavedBefore(onDisk);
        const std::string where = p.Where();
        EXPECT_TRUE(held == before || held == before + 1)
            << where << ": " << held << " conversations in the log (-1: broken), " << before
            << " when the last append returned";
        // Only the log is seen in the folder; a kill may leave a hidden temporary.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("john")})
            << where;
        ++(held == before ? unchanged : appended);
        onDisk = held;
        return !::testing::Test::HasFailure();
    });
    ASSERT_TRUE(ran) << harness.Error();
    EXPECT_GE(harness.Kills(), KillCount());

    const int temporaries = int(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size()) - 1;
    std::printf("history append: %s; the kill left the last appended version %d times, the one "
                "being written %d times; %d temporaries left behind; %d conversations in the "
                "log\n",
                harness.Summary().c_str(), unchanged, appended, temporaries, onDisk);
    harness.RecordProperties();

    AddConversation(log, HistoryConversation(onDisk));
    EXPECT_EQ(HistoryConversationsIn(FileContents(log)), onDisk + 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("john")})
        << "the next write takes the temporaries a kill left";
}
