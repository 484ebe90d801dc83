/*
 * Builds a program, or only its options, around a folder that holds its ini file and lock.
 */
#include "support/TestMainForm.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vorn::test {

TProgramOptions TestProgramOptions(const QString& folder, TTrayIcon* tray, quint16 port)
{
    const QDir dir(folder);
    // mkpath also succeeds when the folder is already there, so several programs can share one. A
    // failure marks the test as failed but still returns the options.
    if (!dir.mkpath(QStringLiteral("lock")))
        ADD_FAILURE() << "cannot make the lock folder in " << folder.toStdString();
    TProgramOptions o;
    o.iniPath = dir.filePath(QStringLiteral("Vorn.ini"));
    o.lockDir = dir.filePath(QStringLiteral("lock"));
    o.tray = tray;
    o.gatewayPort = port;
    // The seam alone: tests deliver the wake and the network's return themselves.
    TWakeWatcher::TSources quiet;
    quiet.logind = false;
    quiet.network = false;
    quiet.clock = nullptr;
    o.wakeSources = quiet;
    return o;
}

std::unique_ptr<TProgram> MakeTestProgram(const QString& folder, TTrayIcon* tray, quint16 port)
{
    return std::make_unique<TProgram>(TestProgramOptions(folder, tray, port));
}

} // namespace vorn::test
