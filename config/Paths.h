#pragma once

#include <QString>

namespace vorn {

// The folder that holds Vorn.ini and the history folder: the executable's folder, or the folder
// named by VORN_HOME when that is set (portable setups, the demo, tests). No trailing separator.
QString HomeFolder();
QString IniPath();           // HomeFolder() + "/Vorn.ini"
QString HistoryFolderPath(); // HomeFolder() + "/history"

} // namespace vorn
