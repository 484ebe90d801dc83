#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtGlobal>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

// The desktop session the lock belongs to. A Wayland session may also offer an X display
// (XWayland), so the Wayland name wins when both are there.
QString SessionDisplay()
{
    QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty())
        return wayland;
    QString x = qEnvironmentVariable("DISPLAY");
    // ":0" and ":0.0" are the same display; the screen number does not make another session.
    const qsizetype colon = x.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = x.lastIndexOf(QLatin1Char('.'));
    if (colon >= 0 && dot > colon)
        x.truncate(dot);
    return x;
}

// Percent-encoding keeps distinct displays distinct and leaves no '/' in the name.
QString FilePart(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString LockFilePath(const QString& name, const QString& lockDir)
{
    QString dir = lockDir;
    QString fileName = FilePart(name);
    if (dir.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QFileInfo runtimeInfo(runtime);
        if (!runtime.isEmpty() && runtimeInfo.isAbsolute() && runtimeInfo.isDir()) {
            dir = runtime;
        } else {
            // The temporary folder is shared by all users.
            dir = QDir::tempPath();
            fileName += QLatin1Char('-') + QString::number(::geteuid());
        }
    }
    const QString display = SessionDisplay();
    if (!display.isEmpty())
        fileName += QLatin1Char('-') + FilePart(display);
    fileName += QLatin1String(".lock");
    return QDir(dir).filePath(fileName);
}

} // namespace

TSingleInstance::TSingleInstance(const QString& name, const QString& lockDir)
    : path_(LockFilePath(name, lockDir))
{}

// The file stays: removing it would let a later instance lock a new file while another still
// holds the old, unlinked one.
TSingleInstance::~TSingleInstance()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TSingleInstance::TryAcquire()
{
    if (fd_ >= 0)
        return true;
    error_.clear();

    // No symbolic link is followed (the folder may be the shared temporary one), and the
    // descriptor does not leak into programs we start, which would keep the lock after we end.
    const QByteArray native = QFile::encodeName(path_);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        error_ =
            QStringLiteral("Cannot open the lock file %1: %2").arg(path_, qt_error_string(errno));
        return false;
    }

    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        error_ = QStringLiteral("The lock file %1 is not a file of this user").arg(path_);
        return false;
    }

    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK)
            error_ = QStringLiteral("Cannot lock %1: %2").arg(path_, qt_error_string(error));
        return false;
    }
    fd_ = fd;
    return true;
}

} // namespace vorn
