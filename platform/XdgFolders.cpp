#include "platform/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

QString BaseFolder(const QString& value, const TXdgEnvironment& env, const char* fallback)
{
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(env.home + QLatin1Char('/') + QLatin1String(fallback));
}

} // namespace

QString XdgConfigHome(const TXdgEnvironment& env)
{
    return BaseFolder(env.configHome, env, ".config");
}

QString XdgDataHome(const TXdgEnvironment& env)
{
    return BaseFolder(env.dataHome, env, ".local/share");
}

TXdgEnvironment CurrentXdgEnvironment()
{
    TXdgEnvironment env;
    env.home = qEnvironmentVariable("HOME");
    if (env.home.isEmpty() || !QDir::isAbsolutePath(env.home)) {
        const passwd* user = ::getpwuid(::getuid());
        env.home = user != nullptr && user->pw_dir != nullptr ? QFile::decodeName(user->pw_dir)
                                                              : QStringLiteral("/");
    }
    env.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    env.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    return env;
}

int MakePrivateFolders(const QString& folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // From the top down, so each folder made gets its own mode, which mkpath would not give.
    qsizetype at = 0;
    while (at >= 0) {
        at = path.indexOf(QLatin1Char('/'), at + 1);
        const QByteArray part = QFile::encodeName(at < 0 ? path : path.left(at));
        if (part.isEmpty())
            continue;
        if (::mkdir(part.constData(), 0700) == 0)
            continue;
        // Existing folders come first and may sit where nothing can be made (a read-only
        // file system, a parent not writable): only what is not a folder is a failure.
        const int error = errno;
        struct stat st
        {
        };
        if (::stat(part.constData(), &st) != 0)
            return error == EEXIST ? errno : error;
        if (!S_ISDIR(st.st_mode))
            return EEXIST;
    }
    return 0;
}

} // namespace vorn
