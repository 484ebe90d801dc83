/*
 * Builds main window options whose files all lie under the given folder; failing to make the lock
 * folder marks the test as failed but still returns the options.
 */
#include "support/TestMainForm.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vorn::test {

TMainFormOptions TestMainFormOptions(const QString& folder, TTrayIcon* tray, quint16 port)
{
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("lock")))
        ADD_FAILURE() << "cannot make the lock folder in " << folder.toStdString();
    TMainFormOptions o;
    o.iniPath = dir.filePath(QStringLiteral("Vorn.ini"));
    o.lockDir = dir.filePath(QStringLiteral("lock"));
    o.tray = tray;
    o.gatewayPort = port;
    return o;
}

} // namespace vorn::test
