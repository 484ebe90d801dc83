// A process that appends conversations to a history log is killed at many points; the log must
// always load and hold every conversation it held before. The appending process is this test
// executable itself, started with an environment variable that makes its Child test run.
#include "conversations/HistoryLog.h"
#include "platform/RtfParser.h"
#include "platform/RtfWriter.h"
#include "support/SpinUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

using namespace vorn;

namespace {

const char* const kChildLog = "VORN_HISTORYKILL_LOG";
const char* const kChildFirst = "VORN_HISTORYKILL_FIRST";
constexpr int kLinesPerConversation = 150;

// Header, empty paragraph, then lines that name their conversation, so a conversation cut short
// or doubled shows.
QByteArray conversation(int number)
{
    RtfDocument doc;
    const QString tag = QStringLiteral("#%1").arg(number);
    doc.paragraphs.append(
        {{{QStringLiteral("--------------- ") + tag, HistoryReceived, false, 0}}, 0});
    doc.paragraphs.append({{}, 0});
    for (int i = 0; i < kLinesPerConversation; ++i)
        doc.paragraphs.append(
            {{{QStringLiteral("%1 line %2 of a longer conversation").arg(tag).arg(i), HistorySent,
               false, 0}},
             160});
    return WriteRtf(doc);
}

// The conversations a log holds, in order, each checked whole; -1 when the log is broken.
int conversationsIn(const QByteArray& file)
{
    if (file.isEmpty())
        return 0;
    if (!file.startsWith("{\\rtf1") || !file.endsWith("\r\n}\r\n") || file.count("\\colortbl") != 1)
        return -1;
    const RtfDocument doc = ParseRtf(file);
    const qsizetype each = 2 + kLinesPerConversation;
    // Conversations are separated by one empty paragraph.
    if ((doc.paragraphs.size() + 1) % (each + 1) != 0)
        return -1;
    const int count = int((doc.paragraphs.size() + 1) / (each + 1));
    for (int n = 0; n < count; ++n) {
        const qsizetype at = n * (each + 1);
        const QString tag = QStringLiteral("#%1").arg(n);
        if (doc.paragraphs[at].text() != QStringLiteral("--------------- ") + tag)
            return -1;
        if (n > 0 && !doc.paragraphs[at - 1].text().isEmpty())
            return -1;
        for (int i = 0; i < kLinesPerConversation; ++i) {
            if (doc.paragraphs[at + 2 + i].text() !=
                QStringLiteral("%1 line %2 of a longer conversation").arg(tag).arg(i))
                return -1;
        }
    }
    return count;
}

// Waits for the child's first line that is a number: it has appended once. Its test banner
// comes before.
bool waitForFirstAppend(QProcess& child)
{
    for (;;) {
        while (child.canReadLine()) {
            bool number = false;
            child.readLine().trimmed().toInt(&number);
            if (number)
                return true;
        }
        if (!child.waitForReadyRead(int(test::kGenerousGuard.count())))
            return false;
    }
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

// The appending process. Skipped unless the parent test started this executable for it.
TEST(HistoryKillChild, AppendsUntilKilled)
{
    const QString path = qEnvironmentVariable(kChildLog);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of HistoryKill";
    for (int n = qEnvironmentVariableIntValue(kChildFirst);; ++n) {
        AddConversation(path, conversation(n));
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}

TEST(HistoryKill, ALogKilledAtAnyPointKeepsEveryConversation)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("john"));
    int held = 0;
    int kills = 0;
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildLog), path);
        env.insert(QString::fromLatin1(kChildFirst), QString::number(held));
        child.setProcessEnvironment(env);
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=HistoryKillChild.*")});
        ASSERT_TRUE(child.waitForStarted());
        // Wait until it is inside its loop, then let it run a little: the kills land before,
        // during and after the writes and renames.
        ASSERT_TRUE(waitForFirstAppend(child));
        std::this_thread::sleep_for(std::chrono::microseconds((round * 3779) % 40000));
        if (child.state() == QProcess::Running) {
            child.kill();
            ++kills;
        }
        ASSERT_TRUE(child.waitForFinished(int(test::kGenerousGuard.count())));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "it ends only by the kill";

        const int now = conversationsIn(readFile(path));
        ASSERT_GE(now, held + 1) << "round " << round << ": the log lost conversations or broke";
        held = now;
        // Only the log is seen in the folder; a kill may leave a hidden temporary.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("john")});
    }
    EXPECT_EQ(kills, kRounds);
    std::printf("%d conversations after %d kills\n", held, kills);

    AddConversation(path, conversation(held));
    EXPECT_EQ(conversationsIn(readFile(path)), held + 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("john")})
        << "the next write takes the temporaries a kill left";
}
