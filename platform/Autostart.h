#pragma once

#include "platform/XdgFolders.h"

#include <QByteArray>
#include <QString>

namespace vorn {

// The entry that has the desktop session start Vorn when it begins:
// $XDG_CONFIG_HOME/autostart/vorn.desktop.
QString AutostartEntryPath(const TXdgEnvironment& env);

// The entry's text, starting executable (an absolute path) with no arguments.
QByteArray AutostartEntry(const QString& executable);

// Whether the session starts Vorn: the entry is there. A person's own edits of it are theirs;
// only writing and removing replace it.
bool AutostartEntryExists(const QString& path);

// Writes the entry atomically, making its missing folders for the owner alone. Empty, or what
// went wrong, naming the file.
QString WriteAutostartEntry(const QString& path, const QString& executable);
// Removes the entry; one that is not there is no failure.
QString RemoveAutostartEntry(const QString& path);

} // namespace vorn
