#pragma once

#include <QString>

namespace vorn {

// The variables the XDG base directories are read from, as the environment has them (empty when
// unset). home is always an absolute folder.
struct TXdgEnvironment
{
    QString home;
    QString configHome; // XDG_CONFIG_HOME
    QString dataHome;   // XDG_DATA_HOME
};

// $XDG_CONFIG_HOME and $XDG_DATA_HOME, or ~/.config and ~/.local/share when the variable is
// unset, empty or relative (a relative value is invalid and ignored). Clean absolute paths.
QString XdgConfigHome(const TXdgEnvironment& env);
QString XdgDataHome(const TXdgEnvironment& env);

// This process's environment; HOME, when it is unset or not absolute, from the user database.
TXdgEnvironment CurrentXdgEnvironment();

// Makes folder and every missing folder above it, each new one readable by the owner alone as
// the base directory rules ask. 0, or the errno of the step that failed (EEXIST when something
// other than a folder is in the way).
int MakePrivateFolders(const QString& folder);

} // namespace vorn
