/*
 * Builds the desktop entry that starts the program with the session, and writes, finds or removes
 * it at a path the caller passes in. No state is kept between calls; writing and removing return
 * an empty string on success, otherwise a message.
 */
#include "platform/Autostart.h"

#include "formats/DesktopEntry.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vorn {
namespace {

QString Failure(const QString& what, const QString& path, int error)
{
    // Both values go into one arg call, so a "%2" inside the path is not taken for a placeholder.
    return what.arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

QString AutostartEntryPath(const TXdgEnvironment& env)
{
    return XdgConfigHome(env) + QStringLiteral("/autostart/vorn.desktop");
}

QByteArray AutostartEntry(const QString& executable)
{
    QByteArray entry = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.4\n"
                       "Name=Vorn\n"
                       "Comment=Watches a list of Battle.net users\n"
                       "Exec=";
    entry += DesktopExecArgument(executable).toUtf8();
    entry += "\n"
             "Terminal=false\n";
    return entry;
}

bool AutostartEntryExists(const QString& path)
{
    return QFileInfo::exists(path);
}

QString WriteAutostartEntry(const QString& path, const QString& executable)
{
    const QString kCannotWrite = QStringLiteral("Unable to write %1: %2");
    const QFileInfo info(path);
    // The folder must exist first, since the replacement is written beside the target.
    if (const int error = MakePrivateFolders(info.absolutePath()); error != 0)
        return Failure(kCannotWrite, path, error);
    if (const int error = ReplaceFileAtomically(info, AutostartEntry(executable)); error != 0)
        return Failure(kCannotWrite, path, error);
    return {};
}

QString RemoveAutostartEntry(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return {};
    // Saved at once, because building the message may change errno.
    const int error = errno;
    if (error != ENOENT)
        return Failure(QStringLiteral("Unable to remove %1: %2"), path, error);
    return {};
}

} // namespace vorn
