#include "app/ui/Startup.h"

#include "app/ToolbarLayout.h"
#include "app/ui/AboutUnit.h"
#include "app/ui/AddUserUnit.h"
#include "app/ui/MainUnit.h"
#include "app/ui/ToolbarPositions.h"
#include "app/ui/VornApplication.h"
#include "config/Paths.h"
#include "config/ui/SettingsUnit.h"
#include "conversations/ui/HistoryUnit.h"
#include "conversations/ui/IgnoreUnit.h"
#include "gateway/Gateway.h"
#include "gateway/ui/ConsoleUnit.h"
#include "ping/ui/PingUnit.h"
#include "platform/IcmpEcho.h"
#include "platform/IniFile.h"
#include "platform/Synchronize.h"
#include "platform/TerminationWatcher.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QuitWhenShown.h"
#include "platform/ui/TBXSwitcher.h"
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
    options.pingEchoer = [](int cancelFd) {
        return std::make_unique<TIcmpEchoer>(TIcmpEchoOptions{TIcmpSocketKind::Any, cancelFd});
    };
    TMainForm mainForm(options);
    if (!mainForm.FormCreate())
        return 0;

    TConsoleForm consoleForm(&mainForm.CommandQueue());
    mainForm.SetConsoleForm(&consoleForm);
    TAddUserForm addUserForm([&mainForm](const QByteArray& name) { mainForm.AddEntry(name); });
    mainForm.SetAddUserForm(&addUserForm);
    TAboutForm aboutForm;
    mainForm.SetAboutForm(&aboutForm);
    TPingForm pingForm;
    mainForm.SetPingForm(&pingForm);
    THistoryForm historyForm;
    historyForm.FormCreate(HistoryFolderPath());
    mainForm.SetHistoryForm(&historyForm);
    TIgnoreForm ignoreForm;
    ignoreForm.FormCreate(TIniFile(IniPath()));
    mainForm.SetIgnoreForm(&ignoreForm);

    // Before the settings dialog: the first-run welcome holds start-up in a modal loop, and the
    // system may end the program right then. quit() ends only the main loop, which is not
    // running yet, so an end during start-up leaves the modal loops with exit().
    bool startingUp = true;
    const auto logOff = [&mainForm, &startingUp] {
        mainForm.LogOffQuery();
        if (startingUp && mainForm.Closed())
            QCoreApplication::exit(0);
    };
    TTerminationWatcher termination;
    QObject::connect(&termination, &TTerminationWatcher::terminationRequested, &mainForm, logOff);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm,
                     [logOff](QSessionManager&) { logOff(); });

    TGateway& gateway = mainForm.Gateway();
    TSettingsHooks hooks;
    hooks.waitingForFirstStart = [&gateway] { return gateway.WaitingForFirstStart(); };
    hooks.startConnectionWorker = [&gateway] { gateway.Start(); };
    hooks.loginOffline = [&gateway] { return gateway.Login().IsOffline(); };
    hooks.disconnect = [&gateway] { gateway.Disconnect(); };
    hooks.connect = [&gateway] { gateway.RequestConnect(); };
    hooks.applyToolbarLayout = [&mainForm](const QString& iniPath) {
        TBIniLoadPositions(&mainForm, iniPath, kToolbarPrefix);
    };
    hooks.setTheme = [&mainForm](const QString& theme) {
        mainForm.ThemeSwitcher()->SetTheme(theme);
    };
    // Its creation is the settings load, and on the first run the welcome and the dialog.
    TSettingsForm settingsForm(IniPath(), hooks);
    mainForm.SetSettingsForm(&settingsForm);
    startingUp = false;
    if (mainForm.Closed()) {
        BeginShutdown();
        return 0;
    }

    TQuitWhenShown::InstallIfAsked(&mainForm);
    mainForm.ShowAtStart();
    const int code = QApplication::exec();
    BeginShutdown();
    return code;
}

} // namespace vorn
