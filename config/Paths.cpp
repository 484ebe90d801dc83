/*
 * Decides once per run where the ini file and the history logs live. CurrentPathFacts gathers the
 * environment and what lies beside the executable, ChooseFileFolders picks the two folders from
 * those facts alone, and FileFolders keeps the result that the path functions read. The
 * application object must exist before the first call, since the executable's folder comes from
 * it.
 */
#include "config/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vorn {

TFileFolders ChooseFileFolders(const TPathFacts& facts)
{
    const auto portable = [](const QString& folder) {
        const QString home = QDir::cleanPath(folder);
        return TFileFolders{home, home + QStringLiteral("/history")};
    };
    // A VORN_HOME of ../v read from /home/a gives /home/v; an absolute one ignores the current
    // folder.
    if (!facts.vornHome.isEmpty())
        return portable(QDir(facts.currentFolder).absoluteFilePath(facts.vornHome));
    if (facts.iniBesideExecutable || facts.buildMarkerBesideExecutable)
        return portable(facts.executableFolder);
    return {XdgConfigHome(facts.xdg) + QStringLiteral("/vorn"),
            XdgDataHome(facts.xdg) + QStringLiteral("/vorn/history")};
}

TPathFacts CurrentPathFacts()
{
    TPathFacts facts;
    facts.vornHome = qEnvironmentVariable("VORN_HOME");
    facts.currentFolder = QDir::currentPath();
    facts.executableFolder = QCoreApplication::applicationDirPath();
    const QDir folder(facts.executableFolder);
    facts.iniBesideExecutable = QFileInfo(folder.filePath(QStringLiteral("Vorn.ini"))).isFile();
    facts.buildMarkerBesideExecutable =
        QFileInfo::exists(folder.filePath(QLatin1String(kBuildMarkerName)));
    facts.xdg = CurrentXdgEnvironment();
    return facts;
}

const TFileFolders& FileFolders()
{
    static const TFileFolders folders = ChooseFileFolders(CurrentPathFacts());
    return folders;
}

QString HomeFolder()
{
    return FileFolders().config;
}

QString IniPath()
{
    return HomeFolder() + QStringLiteral("/Vorn.ini");
}

QString HistoryFolderPath()
{
    return FileFolders().history;
}

} // namespace vorn
