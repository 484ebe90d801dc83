/*
 * Replaces a file by writing a temporary neighbour and renaming it over the target. The prefix and
 * the six-character suffix made here are also what the clean-up and the name test look for, so a
 * change to the naming must reach all of them. Flushing the folder is a separate step, for a
 * caller that needs the rename itself on the disk.
 */
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

constexpr int kSuffixLength = 6;

QString TemporaryPrefix(const QFileInfo& target)
{
    return QLatin1Char('.') + target.fileName() + QLatin1Char('.');
}

QString RandomSuffix()
{
    static constexpr std::string_view kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < kSuffixLength; ++i)
        s += QLatin1Char(
            kChars[std::size_t(QRandomGenerator::global()->bounded(int(kChars.size())))]);
    return s;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes does not set errno, and the caller returns errno as its result: a
            // leftover 0 would pass for success.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

int ReplaceFileAtomically(const QFileInfo& target, const QByteArray& content)
{
    // The same folder as the target, because rename cannot cross file systems.
    const QString tmpBase = target.absolutePath() + QLatin1Char('/') + TemporaryPrefix(target);
    QByteArray tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = QFile::encodeName(tmpBase + RandomSuffix());
        // O_EXCL refuses a name that is taken; the loop then tries another suffix, while any other
        // error ends it at once.
        fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;

    const QByteArray path = QFile::encodeName(target.absoluteFilePath());
    struct stat old
    {
    };
    // The mask drops the file type: 0100640 becomes 0640. Unlike the mode given to open, fchmod
    // ignores the umask.
    if (::stat(path.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    // Flushed before the rename: otherwise a power cut after the rename can leave an empty file
    // on file systems that do not order the two.
    int error = 0;
    if (!WriteAll(fd, content) || ::fdatasync(fd) != 0)
        error = errno;
    // Closed after a failure too, but the first error is the one kept.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(tmp.constData(), path.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(tmp.constData());
    return error;
}

bool SyncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

void RemoveStaleTemporaries(const QFileInfo& target)
{
    const QString prefix = TemporaryPrefix(target);
    QDir dir = target.absoluteDir();
    // Hidden is needed for names with a leading dot. No replacement of this target may be under
    // way, or its temporary goes too.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.size() == prefix.size() + kSuffixLength && name.startsWith(prefix))
            dir.remove(name);
    }
}

bool IsReplacementTemporary(const QString& fileName)
{
    // ".a.Ab12Cd" has 9 characters, so dot is 2, the least allowed; shorter names stop at that
    // test before at(dot) is reached.
    const qsizetype dot = fileName.size() - kSuffixLength - 1;
    if (dot < 2 || !fileName.startsWith(QLatin1Char('.')) || fileName.at(dot) != QLatin1Char('.'))
        return false;
    for (qsizetype i = dot + 1; i < fileName.size(); ++i)
        if (fileName.at(i).unicode() > 0x7F || !fileName.at(i).isLetterOrNumber())
            return false;
    return true;
}

} // namespace vorn
