// The real program as a process: how it ends when the system ends it, and what a kill leaves.
#include "config/ListSection.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <set>

using namespace vorn;

namespace {

class Program : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(RunDir()));
        QFile::setPermissions(RunDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    }
    QString Ini() const { return dir.filePath(QStringLiteral("Vorn.ini")); }
    QString RunDir() const { return dir.filePath(QStringLiteral("run")); }

    // Every file names a gateway on this machine where nothing listens: the program's
    // connection attempts must never leave it.
    void WriteIni(const QByteArray& bytes) const
    {
        QFile f(Ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.write("[Settings]\r\nGateway=127.0.0.1\r\n");
    }

    void Start(QProcess& p) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORN_HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RunDir());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(VORN_EXECUTABLE), {});
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    // Running for real: it holds the single-instance lock. Looking at its open files tells so
    // without touching the lock, which would turn it into a second instance.
    bool HoldsLock(const QProcess& p) const
    {
        const QString lock = TSingleInstance(QStringLiteral("VORN"), RunDir()).LockPath();
        const QString fds = QStringLiteral("/proc/%1/fd").arg(p.processId());
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System))
            if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd) == lock)
                return true;
        return false;
    }

    void WaitUntilRunning(const QProcess& p) const
    {
        for (int i = 0; i < 1000 && !HoldsLock(p); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(HoldsLock(p)) << "the program did not come up";
        // The lock is taken before the windows exist; the handler of SIGTERM is set once they
        // do, and before the program waits in the first run's welcome or its main loop.
        for (int i = 0; i < 1000 && !CatchesTermination(p); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(CatchesTermination(p)) << "start-up did not finish";
    }
    // The process has a handler of its own for SIGTERM (the caught-signals mask of its status).
    static bool CatchesTermination(const QProcess& p)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("SigCgt:")) {
                bool ok = false;
                const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
                return ok && (caught >> (SIGTERM - 1) & 1) != 0;
            }
        }
        return false;
    }

    static void Signal(const QProcess& p, int sig) { ::kill(pid_t(p.processId()), sig); }

    QTemporaryDir dir;
};

} // namespace

// SIGTERM, and SIGHUP (a terminal or a plain session closing), save as Exit does.
TEST_F(Program, TerminationSavesLikeExit)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        WriteIni("[Users]\r\nCount=3\r\n0=zed\r\n1=Bob\r\n2=alice\r\n");
        QProcess p;
        Start(p);
        WaitUntilRunning(p);
        Signal(p, signal);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        const TIniFile ini(Ini());
        EXPECT_EQ(ReadListSection(ini, "Users"), (QList<QByteArray>{"alice", "Bob", "zed"}));
        EXPECT_GE(ini.ReadInteger("MainForm", "Width", -1), 130);
        EXPECT_EQ(ini.ReadInteger("Toolbar:MainToolbar", "Rev", 0), 2000);
    }
}

TEST_F(Program, TerminationDuringTheFirstRunWelcomeSavesAndEnds)
{
    // No file: start-up waits in the welcome and then the settings dialog.
    QProcess p;
    Start(p);
    WaitUntilRunning(p);
    Signal(p, SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const TIniFile ini(Ini());
    EXPECT_GE(ini.ReadInteger("MainForm", "Width", -1), 130);
    EXPECT_FALSE(ini.SectionExists("Settings")) << "only OK stores the settings";
}

TEST_F(Program, AKilledInstanceDoesNotBlockTheNextStart)
{
    WriteIni("");
    {
        QProcess first;
        Start(first);
        WaitUntilRunning(first);
        Signal(first, SIGKILL);
        ASSERT_TRUE(first.waitForFinished(10000));
    }
    QProcess second;
    Start(second);
    WaitUntilRunning(second);
    // Only an instance that got past the lock saves when it is ended.
    Signal(second, SIGTERM);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(TIniFile(Ini()).ReadInteger("MainForm", "Height", -1), 300);
}

TEST_F(Program, AKillDuringTheExitSaveLeavesTheWholeRoster)
{
    QByteArray ini = "[Users]\r\nCount=3000\r\n";
    std::set<QByteArray> names;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray name = "user" + QByteArray::number((i * 7919) % 3000);
        names.insert(name);
        ini += QByteArray::number(i) + '=' + name + "\r\n";
    }
    for (int delayMs : {0, 2, 5, 10, 20, 40, 80}) {
        WriteIni(ini);
        QProcess p;
        Start(p);
        WaitUntilRunning(p);
        Signal(p, SIGTERM);
        QThread::msleep(static_cast<unsigned long>(delayMs));
        Signal(p, SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));
        const QList<QByteArray> read = ReadListSection(TIniFile(Ini()), "Users");
        ASSERT_EQ(read.size(), 3000) << "killed after " << delayMs << " ms";
        EXPECT_EQ(std::set<QByteArray>(read.begin(), read.end()), names)
            << "killed after " << delayMs << " ms";
    }
}

// A kill during a history append leaves a temporary that no later write of that log may take;
// the next start removes it, and every log stays.
TEST_F(Program, TheStartRemovesTheTemporariesAKillLeftInTheHistory)
{
    WriteIni("");
    const QDir history(dir.filePath(QStringLiteral("history")));
    const QString part = QString(198, QLatin1Char('k')) + QStringLiteral("%+");
    ASSERT_TRUE(history.mkpath(part));
    const QStringList logs = {QStringLiteral("john"), QStringLiteral("%2Ejohn.Ab12Cd"),
                              part + QStringLiteral("/kk")};
    const QStringList temporaries = {QStringLiteral(".john.Ab12Cd"),
                                     QStringLiteral(".%2Ejohn.Ab12Cd.x9Y8z7"),
                                     part + QStringLiteral("/.kk.000000")};
    for (const QString& name : logs + temporaries) {
        QFile f(history.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write("{\\rtf1 }");
    }
    QProcess p;
    Start(p);
    WaitUntilRunning(p);
    for (const QString& name : logs)
        EXPECT_TRUE(QFile::exists(history.filePath(name))) << name.toStdString();
    for (const QString& name : temporaries)
        EXPECT_FALSE(QFile::exists(history.filePath(name))) << name.toStdString();
    Signal(p, SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
}

// The answers that need nothing of a desktop: a real start here would fail to open the display
// (none is named and the platform is X11), take the lock in the run folder and make the
// settings and history files.
TEST_F(Program, VersionAndHelpAnswerWithoutADisplayTheLockOrAnyFile)
{
    const struct
    {
        const char* arg;
        QByteArray start;
    } cases[] = {{"--version", QByteArray("Vorn " VORN_VERSION "\n")},
                 {"--help", QByteArray("Usage: vorn")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("VORN_HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RunDir());
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("run")));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VORN_EXECUTABLE), {QString::fromLatin1(c.arg)});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().startsWith(c.start));
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("run")});
        EXPECT_TRUE(QDir(RunDir()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << QDir(RunDir())
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                   .join(QLatin1Char(' '))
                   .toStdString();
    }
}
