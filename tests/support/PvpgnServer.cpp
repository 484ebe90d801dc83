/*
 * Runs a real bnetd for tests on a loopback address reserved for that one server, with
 * configuration and accounts generated in a temporary folder. Start checks the build, reserves the
 * address, writes the files that name it, spawns the process and polls until the chat port
 * accepts. Stop ends and reaps the process, then gives the address back; the destructor and each
 * failure after the spawn go through it. The process id, its pidfd and the lock descriptor carry
 * the state between them, and Stop sets each to -1 once it is released.
 */
#include "PvpgnServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Passed to posix_spawn, so that the children inherit the test process's environment.
extern char** environ;

namespace vorn::test {

namespace {

// The ports are the same for every server; servers running side by side differ by address alone.
constexpr quint16 kChatPort = 6112;
constexpr quint16 kRoutePort = 6200;
constexpr int kStartTimeoutMs = 20000;
constexpr int kStopTimeoutMs = 10000;

QString BinPath(const char* name)
{
    return TPvpgnServer::BuildFolder() + QStringLiteral("/bin/") + QString::fromLatin1(name);
}

// Gives a descriptor that turns readable when the process ends, so poll can wait for the exit with
// a timeout, which waitpid has no argument for. Returns -1 with errno set on failure.
int PidFdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Until the process behind pidFd has ended or timeoutMs has passed; true when it has ended.
bool WaitForExit(int pidFd, int timeoutMs)
{
    pollfd p{pidFd, POLLIN, 0};
    int r = 0;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    // Zero is a timeout and a negative value an error; both count as not ended. The process is not
    // reaped here: that is left to the waitpid in Stop.
    return r > 0;
}

bool CanConnect(const QByteArray& address, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, address.constData(), &sa.sin_addr);
    // On loopback a port without a listener refuses at once, so the blocking connect suits a
    // polling loop.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

// Whether nothing listens on address:port; SO_REUSEADDR as bnetd binds, so that the TIME_WAIT
// connections of an earlier server there do not count.
bool CanBind(const QByteArray& address, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, address.constData(), &sa.sin_addr);
    // The socket is bound but never listens, and it is closed before the return, which leaves the
    // port free for bnetd.
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

// Runs argv with its standard output into a pipe and returns what it wrote, or nothing when it
// could not run or failed.
std::optional<QByteArray> RunForOutput(const QList<QByteArray>& argv)
{
    int pipeFds[2];
    // With O_CLOEXEC the child keeps neither pipe end as such, only the copy that dup2 makes on
    // its standard output, where the flag is cleared.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const QByteArray& a : argv)
        args.push_back(const_cast<char*>(a.constData()));
    // The array must end with a null pointer. The other entries point into the caller's argv,
    // which outlives the spawn.
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not search PATH, so the first argument
    // has to be a path.
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent's write end is closed right after this. While it stayed open, read would never
    // report the end of the stream and the loop below would not finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    QByteArray out;
    if (spawned == 0) {
        char buffer[4096];
        // The output is read to its end before waitpid. A child that fills the pipe blocks until
        // someone reads, so waiting for its exit first could hang both.
        for (;;) {
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0)
                out.append(buffer, n);
            else if (n == 0 || errno != EINTR)
                break;
        }
    }
    ::close(pipeFds[0]);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal or a non-zero exit status discards whatever was read.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Copies a folder recursively and stops at the first failure, which may leave part of the tree
// behind. QFile::copy does not overwrite, so the target must not hold files of the same names.
bool CopyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !CopyTree(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// The configuration key that a line sets, or nothing for a blank line or a comment. Both "track =
// 0" and "track=0" give "track", while "#track = 0" gives an empty key and so is never taken for a
// setting.
QByteArray KeyOf(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#'))
        return {};
    qsizetype end = 0;
    while (end < trimmed.size() && trimmed[end] != '=' && trimmed[end] != ' ' &&
           trimmed[end] != '\t')
        ++end;
    return trimmed.left(end);
}

QByteArray Quoted(const QString& path)
{
    return '"' + QFile::encodeName(path) + '"';
}

} // namespace

// Only stores its arguments and makes the temporary folder; no process runs and no address is
// taken before Start.
TPvpgnServer::TPvpgnServer(QList<TPvpgnAccount> accounts,
                           QList<QPair<QByteArray, QByteArray>> settings)
    : accounts_(std::move(accounts)), settings_(std::move(settings)),
      dir_(QDir::tempPath() + QStringLiteral("/vorn-pvpgn.XXXXXX"))
{}

TPvpgnServer::~TPvpgnServer()
{
    Stop();
}

QString TPvpgnServer::BuildFolder()
{
    return QStringLiteral(VORN_PVPGN_BUILD_DIR);
}

QString TPvpgnServer::Missing()
{
    // Both programs are needed: bnetd is the server, and bnpass makes the password hashes for the
    // account files.
    if (QFileInfo(BinPath("bnetd")).isExecutable() && QFileInfo(BinPath("bnpass")).isExecutable())
        return {};
    return QStringLiteral("PvPGN's bnetd is not built in %1: run tools/pvpgn/build.sh "
                          "(./setup.sh test runs it)")
        .arg(BuildFolder());
}

// Returns true once the chat port accepts connections, and at once when a server was already
// started. On false, error holds the reason, the address is released and no child is left, so
// error must not be null.
bool TPvpgnServer::Start(QString* error)
{
    if (pid_ > 0)
        return true;
    if (const QString missing = Missing(); !missing.isEmpty()) {
        *error = missing;
        return false;
    }
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder: ") + dir_.errorString();
        return false;
    }
    // The address has to be known before Prepare, which writes it into the configuration.
    if (!ReserveAddress(error))
        return false;
    if (!Prepare(error)) {
        ReleaseAddress();
        return false;
    }

    // These arrays own the bytes that argv and the file actions point to, so they must live until
    // posix_spawn has returned.
    const QByteArray bnetd = QFile::encodeName(BinPath("bnetd"));
    const QByteArray conf = QFile::encodeName(dir_.filePath(QStringLiteral("etc/bnetd.conf")));
    const QByteArray out = QFile::encodeName(dir_.filePath(QStringLiteral("bnetd.out")));
    const QByteArray folder = QFile::encodeName(dir_.path());
    QByteArray fArg = "-f";
    QByteArray cArg = "-c";
    char* argv[] = {const_cast<char*>(bnetd.constData()), fArg.data(), cArg.data(),
                    const_cast<char*>(conf.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these out in the order added: standard output must be the file before
    // standard error is made a copy of it. Both then end up in bnetd.out, which Log reads.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Relative paths that bnetd uses then resolve inside the temporary folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        *error = QStringLiteral("could not run %1: %2")
                     .arg(QString::fromLocal8Bit(bnetd), QString::fromLocal8Bit(strerror(spawned)));
        ReleaseAddress();
        return false;
    }
    // Set before the pidfd is opened, so that Stop can still kill and reap the child if that
    // fails.
    pid_ = pid;
    pidFd_ = PidFdOpen(pid);
    if (pidFd_ < 0) {
        *error = QStringLiteral("pidfd_open: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        Stop();
        return false;
    }

    // Polling connect is the one signal that bnetd listens; between tries the wait is on the
    // process, so that its exit ends the wait at once.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (CanConnect(address_, kChatPort))
            return true;
        // Waits up to 20 ms between two tries. The error text is built before Stop and includes
        // the log, which usually says why the server ended.
        if (WaitForExit(pidFd_, 20)) {
            *error = QStringLiteral("bnetd ended before it listened on %1:%2\n%3")
                         .arg(QString::fromLatin1(address_))
                         .arg(kChatPort)
                         .arg(Log());
            Stop();
            return false;
        }
    }
    *error = QStringLiteral("bnetd did not listen on %1:%2 within %3 s\n%4")
                 .arg(QString::fromLatin1(address_))
                 .arg(kChatPort)
                 .arg(kStartTimeoutMs / 1000)
                 .arg(Log());
    Stop();
    return false;
}

void TPvpgnServer::Stop()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Without a pidfd there is no timed wait, so SIGKILL follows at once. The id still belongs
        // to our child here, because the kernel does not reuse it before waitpid has reaped it.
        if (pidFd_ < 0 || !WaitForExit(pidFd_, kStopTimeoutMs))
            ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    if (pidFd_ >= 0) {
        ::close(pidFd_);
        pidFd_ = -1;
    }
    // The address goes last, when the process is gone, so no other test can reserve it while this
    // server still listens.
    ReleaseAddress();
}

// Joins the server's own log and its captured output, each under a heading. A file that cannot be
// opened is left out, so an early failure may give an empty text.
QString TPvpgnServer::Log() const
{
    QString text;
    for (const char* name : {"var/bnetd.log", "bnetd.out"}) {
        QFile file(dir_.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            text += QStringLiteral("--- %1\n").arg(QString::fromLatin1(name)) +
                    QString::fromLocal8Bit(file.readAll());
    }
    return text;
}

// Tests run in parallel, in several builds at once, each process with servers of its own. An
// address is ours while we hold an flock on its lock file under /tmp: the kernel drops the lock
// when the process ends however it ends, so a crashed test never leaves an address taken, and
// two open files of one process exclude each other as two processes do. The bind probe skips an
// address something outside this scheme listens on (a demo, a hand-run server).
bool TPvpgnServer::ReserveAddress(QString* error)
{
    // Counts the reservations of the whole process, so servers started in turn begin their search
    // at different places.
    static std::atomic<unsigned> next{0};
    constexpr unsigned kAddresses = 8 * 254; // 127.0.112.1 to 127.0.119.254
    // Spreads the starting points to avoid needless collisions. For process 1000 the first server
    // starts at 131000 % 2032 = 952 and the second at 959.
    const unsigned start =
        (static_cast<unsigned>(::getpid()) * 131u + next.fetch_add(1) * 7u) % kAddresses;
    for (unsigned i = 0; i < kAddresses; ++i) {
        const unsigned n = (start + i) % kAddresses;
        const QByteArray address =
            "127.0." + QByteArray::number(112 + n / 254) + '.' + QByteArray::number(1 + n % 254);
        const QByteArray lockPath = "/tmp/vorn-pvpgn-" + address + ".lock";
        // The lock file is never deleted: if it were, a second process could create and lock a new
        // file of the same name while the first still held the old one. O_CLOEXEC keeps bnetd from
        // inheriting the descriptor, which would hold the lock beyond our close.
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (CanBind(address, kChatPort) && CanBind(address, kRoutePort)) {
                // The open descriptor is the reservation, so it is kept until ReleaseAddress.
                lockFd_ = fd;
                address_ = address;
                return true;
            }
            ::flock(fd, LOCK_UN);
        }
        ::close(fd);
    }
    *error = QStringLiteral("no free loopback address for bnetd in 127.0.112.0/21");
    return false;
}

void TPvpgnServer::ReleaseAddress()
{
    // Closing the descriptor drops the flock. The check makes a second call harmless.
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

bool TPvpgnServer::Prepare(QString* error)
{
    const QString conf = BuildFolder() + QStringLiteral("/conf");
    // A server can be started again in the same folder. The old etc has to go because CopyTree
    // cannot overwrite, whereas var keeps what the earlier run left there.
    QDir(dir_.filePath(QStringLiteral("etc"))).removeRecursively();
    if (!CopyTree(conf, dir_.filePath(QStringLiteral("etc")))) {
        *error = QStringLiteral("could not copy %1 into %2").arg(conf, dir_.path());
        return false;
    }
    for (const char* sub : {"users", "clans", "teams", "files", "lua", "reports", "chanlogs",
                            "userlogs", "bnmail", "ladders", "status"}) {
        if (!QDir().mkpath(dir_.filePath(QStringLiteral("var/") + QString::fromLatin1(sub)))) {
            *error = QStringLiteral("could not create var/%1").arg(QString::fromLatin1(sub));
            return false;
        }
    }
    // The accounts come after the folders, as they are written into var/users. The first failure
    // stops the chain, so error describes that one.
    return WriteConfiguration(error) && WriteAccounts(error);
}

// Turns the copied template into this server's configuration: paths moved into the temporary
// folder, then the settings put in line by line.
bool TPvpgnServer::WriteConfiguration(QString* error)
{
    const QString path = dir_.filePath(QStringLiteral("etc/bnetd.conf"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("could not read %1").arg(path);
        return false;
    }
    QByteArray text = file.readAll();
    file.close();
    // build.sh configures the templates with this prefix; every file and folder key is under it.
    text.replace("/usr/local/var/pvpgn", QFile::encodeName(dir_.filePath(QStringLiteral("var"))));
    text.replace("/usr/local/etc/pvpgn", QFile::encodeName(dir_.filePath(QStringLiteral("etc"))));

    const QString supportFile = dir_.filePath(QStringLiteral("etc/empty-supportfile.conf"));
    if (!WriteFile(supportFile, {})) {
        *error = QStringLiteral("could not write %1").arg(supportFile);
        return false;
    }
    QList<QPair<QByteArray, QByteArray>> settings = {
        {"servaddrs", '"' + address_ + ':' + QByteArray::number(kChatPort) + '"'},
        {"w3routeaddr", '"' + address_ + ':' + QByteArray::number(kRoutePort) + '"'},
        {"track", "0"},
        // Without game data files bnetd refuses to start unless the list of them is empty.
        {"supportfile", Quoted(supportFile)},
        // SIGTERM then ends the server at once instead of after the default five minutes.
        {"shutdown_delay", "0"},
    };
    // The caller's settings are applied after the fixed ones and so win: {"track", "1"} replaces
    // the "track = 0" written a moment before. Values go in as given, so one that needs quotes
    // must bring them.
    settings += settings_;

    QList<QByteArray> lines = text.split('\n');
    for (const auto& [key, value] : std::as_const(settings)) {
        const QByteArray line = key + " = " + value;
        bool replaced = false;
        for (QByteArray& existing : lines) {
            // Every line with exactly this key is replaced. A key found nowhere is appended below,
            // and a later setting of the same key then replaces that line.
            if (KeyOf(existing) == key) {
                existing = line;
                replaced = true;
            }
        }
        if (!replaced)
            lines.append(line);
    }
    if (!WriteFile(path, lines.join('\n') + '\n')) {
        *error = QStringLiteral("could not write %1").arg(path);
        return false;
    }
    return true;
}

// Writes one file for each account, with user ids counted from 1 in list order, so a restart gives
// every account the same id.
bool TPvpgnServer::WriteAccounts(QString* error)
{
    int userId = 1;
    for (const TPvpgnAccount& account : std::as_const(accounts_)) {
        // The server lower-cases a password before it hashes it.
        const std::optional<QByteArray> hashLine =
            RunForOutput({QFile::encodeName(BinPath("bnpass")), account.password.toLower()});
        // bnpass prints a complete line in the account file's own format, so once its start is
        // checked it is copied as it is. The key's backslashes are doubled in the file too.
        if (!hashLine || !hashLine->startsWith("\"BNET\\\\acct\\\\passhash1\"=")) {
            *error = QStringLiteral("bnpass gave no hash for %1's password")
                         .arg(QString::fromLatin1(account.name));
            return false;
        }
        QByteArray text = "\"BNET\\\\acct\\\\username\"=\"" + account.name + "\"\n" +
                          "\"BNET\\\\acct\\\\userid\"=\"" + QByteArray::number(userId++) + "\"\n" +
                          hashLine->trimmed() + '\n';
        // Spelled out either way: the template's default account has bot access.
        text += account.botLogin ? "\"BNET\\\\auth\\\\botlogin\"=\"true\"\n"
                                 : "\"BNET\\\\auth\\\\botlogin\"=\"false\"\n";
        // The file is named by the lower-cased account name, so of two names that differ only in
        // case the later one overwrites the earlier.
        const QString path = dir_.filePath(QStringLiteral("var/users/") +
                                           QString::fromLatin1(account.name.toLower()));
        if (!WriteFile(path, text)) {
            *error = QStringLiteral("could not write %1").arg(path);
            return false;
        }
    }
    return true;
}

} // namespace vorn::test
