/*
 * Checks a lock that lets one holder at a time run per user session, backed by a file whose name
 * is built from the display variables. The fixture gives each test a temporary folder and a fixed
 * session, DISPLAY ":7" without Wayland, so paths can be predicted. Rivals are real forked
 * processes: one takes the lock, reports through a pipe and then sleeps until it is killed. The
 * parameterised suites spoil the lock's place in several ways or vary the session, and compare the
 * refusal or the resulting path.
 */
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorn;

namespace {

const QString kName = QStringLiteral("VORN");

// Sets (or, with nullopt, removes) an environment variable for one test.
class ScopedEnv
{
public:
    // The old value is saved before the change, and stays empty if the variable was unset, so the
    // destructor can tell "restore" from "remove". Objects for the same variable may nest as long
    // as they end in reverse order. The name is kept as a pointer and must outlive the object.
    ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// A forked process; killed and reaped when it goes out of scope.
class Child
{
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() { Kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Kill()
    {
        // A failed fork gives -1, and kill() with -1 or 0 would signal many processes instead of
        // one. The same test makes a second call harmless, such as the destructor's after an
        // explicit Kill().
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        // SIGKILL takes effect at some later moment; waiting here means the process and its open
        // descriptors are gone on return, so a test may try the lock straight away.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_;
};

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Starts a process that takes the lock in the test's folder, stays until killed, and tells
    // whether it got the lock.
    std::unique_ptr<Child> StartHolder(bool* acquired)
    {
        // The child writes '1' or '0' after its attempt, and the parent's read blocks until then,
        // so the lock's state is settled when this returns. Null means that the pipe, the fork or
        // the report failed, and *acquired is then left untouched.
        int fds[2];
        if (::pipe(fds) != 0)
            return nullptr;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // This object is never destroyed: the child either leaves through _exit, which skips
            // destructors, or pauses until killed. Only the end of the process can free the lock.
            TSingleInstance lock(kName, dir_.path());
            const char got = lock.TryAcquire() ? '1' : '0';
            if (::write(fds[1], &got, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        // Wrapped before the read, so the early return below also kills and reaps the child. The
        // parent has closed its own write end by now; otherwise a child that died silently would
        // leave the read waiting for ever.
        auto child = std::make_unique<Child>(pid);
        char got = 0;
        const bool reported = pid > 0 && ::read(fds[0], &got, 1) == 1;
        ::close(fds[0]);
        if (!reported)
            return nullptr;
        *acquired = got == '1';
        return child;
    }

    // Declared first and so destroyed last, after the two variables below are restored.
    QTemporaryDir dir_;
    // Every test sees the same session, whatever the machine's.
    ScopedEnv display_{"DISPLAY", QByteArrayLiteral(":7")};
    ScopedEnv wayland_{"WAYLAND_DISPLAY", std::nullopt};
};

TEST_F(SingleInstanceTest, SecondHolderInThisProcessIsRefusedUntilTheFirstEnds)
{
    auto first = std::make_unique<TSingleInstance>(kName, dir_.path());
    ASSERT_TRUE(first->TryAcquire());
    EXPECT_TRUE(first->TryAcquire()); // holding it already
    EXPECT_TRUE(first->Held());

    TSingleInstance second(kName, dir_.path());
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_FALSE(second.Held());
    // Being refused because somebody else holds the lock is a normal answer, not an error; the
    // text is for places where the lock cannot work at all.
    EXPECT_TRUE(second.ErrorString().isEmpty()) << qPrintable(second.ErrorString());

    first.reset();
    EXPECT_TRUE(second.TryAcquire());
}

TEST_F(SingleInstanceTest, RefusedWhileAnotherProcessHoldsItAndFreeOnceThatProcessIsKilled)
{
    bool childAcquired = false;
    auto holder = StartHolder(&childAcquired);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(childAcquired);

    TSingleInstance mine(kName, dir_.path());
    EXPECT_FALSE(mine.TryAcquire());

    // Killed without any chance to clean up: the lock file stays behind.
    holder->Kill();
    EXPECT_TRUE(QFileInfo::exists(mine.LockPath()));
    EXPECT_TRUE(mine.TryAcquire());
}

TEST_F(SingleInstanceTest, AnotherProcessIsRefusedWhileThisOneHoldsIt)
{
    TSingleInstance mine(kName, dir_.path());
    ASSERT_TRUE(mine.TryAcquire());
    // Starts as the opposite of the expected answer, so the check passes only if the child really
    // reported a refusal.
    bool childAcquired = true;
    auto other = StartHolder(&childAcquired);
    ASSERT_TRUE(other);
    EXPECT_FALSE(childAcquired);
}

TEST_F(SingleInstanceTest, ProgramsStartedByTheHolderDoNotKeepTheLock)
{
    auto holder = std::make_unique<TSingleInstance>(kName, dir_.path());
    ASSERT_TRUE(holder->TryAcquire());

    // The pipe's write end closes on exec, so end of file means the program has replaced the
    // forked copy, and only descriptors that survive exec are still open in it.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    Child program(pid);
    char unused = 0;
    // Returns 0 only when no write end is open any more, which is why the parent closed its own
    // copy first.
    EXPECT_EQ(::read(fds[0], &unused, 1), 0);
    ::close(fds[0]);

    // The sleeping program is still alive here, until the end of the test, so a lock descriptor
    // inherited by it would show up as a refusal below.
    holder.reset();
    TSingleInstance next(kName, dir_.path());
    EXPECT_TRUE(next.TryAcquire());
}

TEST_F(SingleInstanceTest, LockFileIsCreatedForTheOwnerOnly)
{
    TSingleInstance lock(kName, dir_.path());
    ASSERT_TRUE(lock.TryAcquire());
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(lock.LockPath()).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also carries; 0600 is read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777u, 0600u);
}

struct UnusableCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    // Spoils the lock's place; returns the folder to pass to the lock.
    QString (*spoil)(const QString& dir, const QString& lockPath);
};

class UnusableLockFile : public SingleInstanceTest,
                         public ::testing::WithParamInterface<UnusableCase>
{
};

TEST_P(UnusableLockFile, IsNotAcquiredAndSaysWhy)
{
    // A temporary object is enough to learn the path, as the lock is not taken. The place is
    // spoiled before the object under test is created.
    const QString lockPath = TSingleInstance(kName, dir_.path()).LockPath();
    const QString lockDir = GetParam().spoil(dir_.path(), lockPath);

    TSingleInstance lock(kName, lockDir);
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(lock.ErrorString().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Places, UnusableLockFile,
    ::testing::Values(UnusableCase{"SymbolicLink",
                                   [](const QString& dir, const QString& lockPath) {
                                       // The target is a real, writable file, so the refusal must
                                       // come from the link itself and not from a dangling target.
                                       const QString target = dir + QStringLiteral("/elsewhere");
                                       QFile file(target);
                                       if (file.open(QIODevice::WriteOnly))
                                           file.close();
                                       QFile::link(target, lockPath);
                                       return dir;
                                   }},
                      UnusableCase{"Directory",
                                   [](const QString& dir, const QString& lockPath) {
                                       QDir().mkpath(lockPath);
                                       return dir;
                                   }},
                      UnusableCase{"MissingFolder",
                                   [](const QString& dir, const QString&) {
                                       return dir + QStringLiteral("/absent");
                                   }}),
    [](const auto& row) { return row.param.name; });

struct SessionCase
{
    const char* name;
    std::optional<QByteArray> wayland;
    std::optional<QByteArray> display;
    const char* fileName;
};

class LockFileName : public SingleInstanceTest, public ::testing::WithParamInterface<SessionCase>
{
};

// The same session always gives the same file, another session another file, and no display
// text can reach outside the folder.
TEST_P(LockFileName, NamesTheSession)
{
    const SessionCase& row = GetParam();
    // These hide the fixture's values for the length of the test and put them back before the
    // fixture restores the machine's own.
    ScopedEnv wayland("WAYLAND_DISPLAY", row.wayland);
    ScopedEnv display("DISPLAY", row.display);
    const QString path = TSingleInstance(kName, dir_.path()).LockPath();
    EXPECT_EQ(path, QDir(dir_.path()).filePath(QString::fromLatin1(row.fileName)));
}

// Characters such as ':' and '/' are percent-encoded, so ":0" gives "VORN-%3A0.lock" and a socket
// path stays one file name. The screen number after the display is cut off: ":0.1" names the same
// file as ":0", while the dot in "host.lan:10.0" before the colon stays. Wayland wins when both
// variables are set, and with neither the name has no session part.
INSTANTIATE_TEST_SUITE_P(
    Sessions, LockFileName,
    ::testing::Values(
        SessionCase{"X", std::nullopt, QByteArrayLiteral(":0"), "VORN-%3A0.lock"},
        SessionCase{"XScreen", std::nullopt, QByteArrayLiteral(":0.1"), "VORN-%3A0.lock"},
        SessionCase{"XOther", std::nullopt, QByteArrayLiteral(":1"), "VORN-%3A1.lock"},
        SessionCase{"XRemote", std::nullopt, QByteArrayLiteral("host.lan:10.0"),
                    "VORN-host.lan%3A10.lock"},
        SessionCase{"XSocketPath", std::nullopt, QByteArrayLiteral("/tmp/.X11-unix/X0:0"),
                    "VORN-%2Ftmp%2F.X11-unix%2FX0%3A0.lock"},
        SessionCase{"Wayland", QByteArrayLiteral("wayland-0"), std::nullopt, "VORN-wayland-0.lock"},
        SessionCase{"WaylandBeforeXWayland", QByteArrayLiteral("wayland-1"),
                    QByteArrayLiteral(":0"), "VORN-wayland-1.lock"},
        SessionCase{"WaylandPath", QByteArrayLiteral("/run/user/1000/wayland-0"), std::nullopt,
                    "VORN-%2Frun%2Fuser%2F1000%2Fwayland-0.lock"},
        SessionCase{"NoDisplay", std::nullopt, std::nullopt, "VORN.lock"}),
    [](const auto& row) { return row.param.name; });

TEST_F(SingleInstanceTest, DefaultFolderIsTheRuntimeFolderElseTheTemporaryOneWithTheUser)
{
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
        EXPECT_EQ(TSingleInstance(kName).LockPath(),
                  QDir(dir_.path()).filePath(QStringLiteral("VORN-%3A7.lock")));
    }
    // arg() replaces only the lowest numbered marker, here %1, so the literal %3A survives: user
    // 1000 gets "VORN-1000-%3A7.lock". The number keeps users apart in a folder they share.
    const QString inTemp =
        QDir(QDir::tempPath()).filePath(QStringLiteral("VORN-%1-%3A7.lock").arg(::geteuid()));
    // Unset, not absolute, and absolute but not existing: each of the three must fall back to the
    // temporary folder.
    for (const auto& runtime : {std::optional<QByteArray>{}, std::optional(QByteArray("relative")),
                                std::optional(dir_.path().toLocal8Bit() + "/absent")}) {
        ScopedEnv env("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(TSingleInstance(kName).LockPath(), inTemp);
    }
}

} // namespace
