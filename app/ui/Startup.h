#pragma once

#include <functional>

namespace vorn {

class TMainForm;
struct TSettingsHooks;

// The settings dialog's hold on the main window's connection and toolbars. The main window
// must outlive the hooks.
TSettingsHooks MainFormSettingsHooks(TMainForm& mainForm);

// What a request to quit from outside does (the session manager's "die" at the end of a desktop
// session): the log-off, unless the program is already ending, whose own request to quit then
// goes on to Qt. For a TQuitRequestFilter.
std::function<bool()> QuitRequestHandler(TMainForm& mainForm, std::function<void()> logOff);

// The whole program: start-up, the message loop and the end. Returns the exit code.
int RunVorn(int argc, char** argv);

} // namespace vorn
