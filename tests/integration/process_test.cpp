// The real program as a process: how it ends when the system ends it, and what a kill leaves.
#include "config/ListSection.h"
#include "config/Paths.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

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

    void Start(QProcess& p) const { Start(p, QStringLiteral(VORN_EXECUTABLE), dir.path()); }
    // The program at that path, with VORN_HOME set to home or not set at all; XDG_CONFIG_HOME,
    // XDG_DATA_HOME and HOME as the environment has them unless extra sets them.
    void Start(QProcess& p, const QString& program, const std::optional<QString>& home,
               const QProcessEnvironment& extra = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VORN_HOME"));
        if (home)
            env.insert(QStringLiteral("VORN_HOME"), *home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RunDir());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(extra);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, {});
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    // Running for real: it holds the single-instance lock. Looking at its open files tells so
    // without touching the lock, which would turn it into a second instance.
    bool HoldsLock(const QProcess& p) const
    {
        // The lock's name carries the display the program runs on.
        const QString display = p.processEnvironment().value(QStringLiteral("DISPLAY"));
        const QByteArray ours = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.toLocal8Bit());
        const QString lock = TSingleInstance(QStringLiteral("VORN"), RunDir()).LockPath();
        qputenv("DISPLAY", ours);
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

// The display server going (a session that ends by closing the X server, a crashed one) ends
// the program from inside Qt; what Exit saves is saved first.
TEST_F(Program, TheDisplaysLossSavesLikeExit)
{
    QProcess xvfb;
    // Xvfb picks a free display and writes its number to the descriptor named: its output.
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForStarted(10000)) << "Xvfb is missing: ./setup.sh test installs it";
    QByteArray number;
    while (!number.endsWith('\n') && xvfb.waitForReadyRead(10000))
        number += xvfb.readAllStandardOutput();
    ASSERT_FALSE(number.trimmed().isEmpty()) << "Xvfb did not start";

    WriteIni("[Users]\r\nCount=3\r\n0=zed\r\n1=Bob\r\n2=alice\r\n");
    QProcess p;
    QProcessEnvironment onTheDisplay;
    onTheDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    onTheDisplay.insert(QStringLiteral("DISPLAY"),
                        QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
    Start(p, QStringLiteral(VORN_EXECUTABLE), dir.path(), onTheDisplay);
    WaitUntilRunning(p);
    xvfb.kill();
    xvfb.waitForFinished(10000);
    ASSERT_TRUE(p.waitForFinished(10000));
    const TIniFile ini(Ini());
    EXPECT_EQ(ReadListSection(ini, "Users"), (QList<QByteArray>{"alice", "Bob", "zed"}));
    EXPECT_GE(ini.ReadInteger("MainForm", "Width", -1), 130);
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

namespace {

// The built program in a folder of its own, as an install leaves it: the same file (a hard link
// where the file system allows, since /proc/self/exe names the link's path), with nothing beside
// it, the build's marker least of all.
QString PlaceProgram(const QString& folder)
{
    const QString program = folder + QStringLiteral("/vorn");
    if (!QDir().mkpath(folder))
        return {};
    if (::link(VORN_EXECUTABLE, QFile::encodeName(program).constData()) != 0 &&
        !QFile::copy(QStringLiteral(VORN_EXECUTABLE), program))
        return {};
    return program;
}

unsigned Mode(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

} // namespace

// Where the real program keeps Vorn.ini and its history, by what is beside its executable and
// by VORN_HOME, with the XDG variables set all the while.
TEST_F(Program, KeepsItsFilesWhereItsLayoutSays)
{
    enum class Beside
    {
        Nothing,
        Ini,
        Marker
    };
    const struct
    {
        const char* name;
        Beside beside;
        bool vornHome;
        const char* config;  // the folder expected to hold Vorn.ini, under the case's root
        const char* history; // and the history
    } cases[] = {
        {"installed", Beside::Nothing, false, "config/vorn", "data/vorn/history"},
        {"a Vorn.ini beside the executable", Beside::Ini, false, "bin", "bin/history"},
        {"the build's marker beside the executable", Beside::Marker, false, "bin", "bin/history"},
        {"VORN_HOME", Beside::Nothing, true, "home", "home/history"},
        {"VORN_HOME over a Vorn.ini beside", Beside::Ini, true, "home", "home/history"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const auto at = [&root](const char* path) {
            return root.filePath(QString::fromLatin1(path));
        };
        const QString program = PlaceProgram(at("bin"));
        ASSERT_FALSE(program.isEmpty());
        ASSERT_TRUE(QDir().mkpath(at(c.config)));
        ASSERT_TRUE(QDir().mkpath(at(c.history)));
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        const QByteArray ini = "[Settings]\r\nGateway=127.0.0.1\r\n";
        if (c.beside == Beside::Ini) {
            ASSERT_TRUE(write(at("bin/Vorn.ini"), ini));
        } else if (c.beside == Beside::Marker) {
            ASSERT_TRUE(write(at("bin/") + QLatin1String(kBuildMarkerName), ""));
        }
        ASSERT_TRUE(write(at(c.config) + QStringLiteral("/Vorn.ini"), ini));
        // Start-up clears what a kill left in the history folder: that shows which one it uses.
        const QString leftover = at(c.history) + QStringLiteral("/.john.Ab12Cd");
        ASSERT_TRUE(write(leftover, "{\\rtf1 }"));

        QProcessEnvironment xdg;
        xdg.insert(QStringLiteral("HOME"), at("user"));
        xdg.insert(QStringLiteral("XDG_CONFIG_HOME"), at("config"));
        xdg.insert(QStringLiteral("XDG_DATA_HOME"), at("data"));
        QProcess p;
        Start(p, program, c.vornHome ? std::optional(at("home")) : std::nullopt, xdg);
        WaitUntilRunning(p);
        EXPECT_FALSE(QFile::exists(leftover)) << "not the history folder in use";
        Signal(p, SIGTERM);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);

        const TIniFile saved(at(c.config) + QStringLiteral("/Vorn.ini"));
        EXPECT_GE(saved.ReadInteger("MainForm", "Width", -1), 130)
            << "the exit save went elsewhere";
        // Nothing in any of the other places.
        for (const char* other : {"bin", "config/vorn", "home", "user/.config/vorn"}) {
            if (qstrcmp(other, c.config) == 0)
                continue;
            const QString path = at(other) + QStringLiteral("/Vorn.ini");
            if (c.beside == Beside::Ini && qstrcmp(other, "bin") == 0)
                EXPECT_EQ(TIniFile(path).ReadInteger("MainForm", "Width", -1), -1) << other;
            else
                EXPECT_FALSE(QFile::exists(path)) << other;
        }
    }
}

TEST_F(Program, InstalledItMakesItsFoldersForTheOwnerAloneOnTheFirstRun)
{
    QTemporaryDir root;
    const QString program = PlaceProgram(root.filePath(QStringLiteral("bin")));
    ASSERT_FALSE(program.isEmpty());
    QProcessEnvironment xdg;
    xdg.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("user")));
    xdg.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    xdg.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    QProcess p;
    Start(p, program, std::nullopt, xdg);
    WaitUntilRunning(p); // in the first run's welcome: no Vorn.ini anywhere
    for (const char* made : {"data", "data/vorn", "data/vorn/history"})
        EXPECT_EQ(Mode(root.filePath(QString::fromLatin1(made))), 0700u) << made;
    Signal(p, SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    for (const char* made : {"config", "config/vorn"})
        EXPECT_EQ(Mode(root.filePath(QString::fromLatin1(made))), 0700u) << made;
    const TIniFile saved(root.filePath(QStringLiteral("config/vorn/Vorn.ini")));
    EXPECT_GE(saved.ReadInteger("MainForm", "Width", -1), 130);
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("bin")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"vorn"})
        << "nothing beside the executable";
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("user"))));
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
