/*
 * Works out where the program keeps its files: one home folder, looked up afresh on each call,
 * with the other paths appended to it.
 */
#include "config/Paths.h"

#include <QCoreApplication>
#include <QDir>

namespace vorn {

QString HomeFolder()
{
    const QString home = qEnvironmentVariable("VORN_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString IniPath()
{
    return HomeFolder() + QStringLiteral("/Vorn.ini");
}

QString HistoryFolderPath()
{
    return HomeFolder() + QStringLiteral("/history");
}

} // namespace vorn
