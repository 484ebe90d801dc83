#pragma once

namespace vorn {

class TMainForm;
struct TSettingsHooks;

// The settings dialog's hold on the main window's connection and toolbars. The main window
// must outlive the hooks.
TSettingsHooks MainFormSettingsHooks(TMainForm& mainForm);

// The whole program: start-up, the message loop and the end. Returns the exit code.
int RunVorn(int argc, char** argv);

} // namespace vorn
