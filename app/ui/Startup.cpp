#include "app/ui/Startup.h"

#include "app/ToolbarLayout.h"
#include "app/ui/AboutUnit.h"
#include "app/ui/AddUserUnit.h"
#include "app/ui/MainUnit.h"
#include "app/ui/ToolbarPositions.h"
#include "app/ui/VornApplication.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "conversations/ui/IgnoreUnit.h"
#include "gateway/ui/ConsoleUnit.h"
#include "gateway/Gateway.h"
#include "platform/IniFile.h"
#include "platform/Synchronize.h"
#include "platform/TerminationWatcher.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TrayIcon.h"

#include <QSessionManager>

namespace vorn {

int RunVorn(int argc, char** argv)
{
    TVornApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VORN"));
    QApplication::setQuitOnLastWindowClosed(false);
    SetStepErrorHandler([](const QString& message) {
        ShowMessage(nullptr, kCaptionError, message, MsgIcon::Error);
    });

    TTrayIcon tray;
    TMainFormOptions options;
    options.iniPath = IniPath();
    options.tray = &tray;
    TMainForm mainForm(options);
    if (!mainForm.FormCreate())
        return 0;

    TConsoleForm consoleForm(&mainForm.CommandQueue());
    mainForm.SetConsoleForm(&consoleForm);
    TAddUserForm addUserForm([&mainForm](const QByteArray& name) { mainForm.AddEntry(name); });
    mainForm.SetAddUserForm(&addUserForm);
    TAboutForm aboutForm;
    mainForm.SetAboutForm(&aboutForm);
    TIgnoreForm ignoreForm;
    ignoreForm.FormCreate(TIniFile(IniPath()));
    mainForm.SetIgnoreForm(&ignoreForm);

    // The settings load; the settings dialog takes it over once it exists.
    CurrentSettings().Assign(ReadSettings(TIniFile(IniPath())));
    mainForm.Gateway().Start();
    TBIniLoadPositions(&mainForm, IniPath(), kToolbarPrefix);

    TTerminationWatcher termination;
    QObject::connect(&termination, &TTerminationWatcher::terminationRequested, &mainForm,
                     &TMainForm::LogOffQuery);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm,
                     [&mainForm](QSessionManager&) { mainForm.LogOffQuery(); });

    if (!mainForm.StartMinimized())
        mainForm.show();
    const int code = QApplication::exec();
    BeginShutdown();
    return code;
}

} // namespace vorn
