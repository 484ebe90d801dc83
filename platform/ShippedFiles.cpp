/*
 * Builds the data and module folder paths from the executable's folder, and lets a data file under
 * the working folder win over the installed one.
 */
#include "platform/ShippedFiles.h"

#include <QDir>
#include <QFileInfo>

namespace vorn {

QString InstalledDataFolder(const QString& executableDir)
{
    return QDir::cleanPath(executableDir + QStringLiteral("/" VORN_INSTALLED_DATA_DIR));
}

QStringList ModuleFolders(const QString& executableDir)
{
    return {executableDir,
            QDir::cleanPath(executableDir + QStringLiteral("/" VORN_INSTALLED_MODULE_DIR))};
}

QString ShippedDataPath(const QString& relativePath, const QString& executableDir)
{
    // isFile resolves a relative path against the working folder; a directory of that name does
    // not count.
    if (QDir::isAbsolutePath(relativePath) || QFileInfo(relativePath).isFile())
        return relativePath;
    const QString installed = InstalledDataFolder(executableDir) + QLatin1Char('/') + relativePath;
    return QFileInfo(installed).isFile() ? installed : relativePath;
}

} // namespace vorn
