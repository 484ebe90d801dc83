#pragma once

#include <QString>
#include <QStringList>

namespace vorn {

// Where the files that come with the program are, both in the build folder (beside the
// executable, data under the working folder) and installed (bin/vorn with lib/vorn/ and
// share/vorn/ under the same prefix). executableDir is the running program's folder.

// The installed data folder for an executable in executableDir.
QString InstalledDataFolder(const QString& executableDir);

// The folders to load the program's own modules from, in order.
QStringList ModuleFolders(const QString& executableDir);

// A data file named relative to the working folder ("sounds/online.wav"): there when it is
// there, else in the installed data folder when it is there, else relativePath unchanged.
// An absolute path is returned as it is.
QString ShippedDataPath(const QString& relativePath, const QString& executableDir);

} // namespace vorn
