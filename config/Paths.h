#pragma once

#include "platform/XdgFolders.h"

#include <QString>

namespace vorn {

// What decides where Vorn keeps its files.
struct TPathFacts
{
    QString vornHome;         // VORN_HOME, empty when unset
    QString currentFolder;    // against which a relative VORN_HOME is read
    QString executableFolder; // absolute
    bool iniBesideExecutable = false;
    bool buildMarkerBesideExecutable = false;
    TXdgEnvironment xdg;
};

// The folder of Vorn.ini and the history folder.
struct TFileFolders
{
    QString config;
    QString history;
    friend bool operator==(const TFileFolders&, const TFileFolders&) = default;
};

// The portable layout (Vorn.ini and history in one folder) wins: VORN_HOME when set, else the
// executable's folder when a Vorn.ini is there or the executable is the build's. Otherwise Vorn
// is installed and follows the XDG base directories: $XDG_CONFIG_HOME/vorn for Vorn.ini and
// $XDG_DATA_HOME/vorn/history. Clean absolute paths.
TFileFolders ChooseFileFolders(const TPathFacts& facts);

// The build writes this file beside the executable it links, and no install rule copies it.
// The installed executable is the very file the build linked (an install copies it, and at
// most rewrites its run-time search path), so nothing built into it can tell the two apart;
// a file beside it can, and it is also what a person sees in the build folder.
inline constexpr char kBuildMarkerName[] = "vorn-build-tree";

// This process's facts: its environment and its executable's folder.
TPathFacts CurrentPathFacts();

// The folders of this run, decided at the first call from CurrentPathFacts(): a Vorn.ini that
// appears beside the executable later does not move the files of a running program.
const TFileFolders& FileFolders();

QString HomeFolder();        // the folder of Vorn.ini, no trailing separator
QString IniPath();           // HomeFolder() + "/Vorn.ini"
QString HistoryFolderPath(); // the folder of the history logs

} // namespace vorn
