#include "app/ui/Startup.h"

#include "app/ToolbarLayout.h"
#include "app/ui/AboutUnit.h"
#include "app/ui/AddUserUnit.h"
#include "app/ui/Composition.h"
#include "app/ui/MainUnit.h"
#include "app/ui/ToolbarPositions.h"
#include "app/ui/VornApplication.h"
#include "bench/support/QuitWhenShown.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "config/ui/SettingsUnit.h"
#include "conversations/HistoryLog.h"
#include "conversations/IgnoreList.h"
#include "conversations/ui/HistoryUnit.h"
#include "conversations/ui/IgnoreUnit.h"
#include "gateway/ConsoleLog.h"
#include "gateway/Gateway.h"
#include "gateway/ui/ConsoleUnit.h"
#include "ping/ui/PingUnit.h"
#include "platform/DesktopNotifier.h"
#include "platform/IcmpEcho.h"
#include "platform/IniFile.h"
#include "platform/Synchronize.h"
#include "platform/TerminationWatcher.h"
#include "platform/ui/DarkPalette.h"
#include "platform/ui/DisplayLoss.h"
#include "platform/ui/FontWarmUp.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QuitRequestFilter.h"
#include "platform/ui/TBXSwitcher.h"
#include "platform/ui/TrayIcon.h"

#include <QSessionManager>
#include <memory>
#include <utility>

namespace vorn {

TSettingsHooks MainFormSettingsHooks(TMainForm& mainForm)
{
    TGateway& gateway = mainForm.Gateway();
    TSettingsHooks hooks;
    hooks.waitingForFirstStart = [&gateway] { return gateway.WaitingForFirstStart(); };
    hooks.startConnectionWorker = [&gateway] { gateway.Start(); };
    hooks.loginOffline = [&gateway] { return gateway.Login().IsOffline(); };
    hooks.disconnect = [&gateway] { gateway.Disconnect(); };
    hooks.connect = [&gateway] { gateway.RequestConnect(); };
    hooks.applyToolbarLayout = [&mainForm](const QString& iniPath) {
        mainForm.ApplyToolbarLayout(iniPath);
    };
    hooks.setTheme = [&mainForm](const QString& theme) {
        mainForm.ThemeSwitcher()->SetTheme(theme);
    };
    return hooks;
}

std::function<bool()> QuitRequestHandler(TMainForm& mainForm, std::function<void()> logOff)
{
    return [&mainForm, logOff = std::move(logOff)] {
        if (mainForm.Closed())
            return false;
        logOff();
        return true;
    };
}

int RunVorn(int argc, char** argv)
{
    TVornApplication app(argc, argv);
    const TFontWarmUp fontWarmUp;
    TBXSwitcher::InstallPlatformStyle();
    // To see the program on a dark theme where the desktop has none.
    if (qEnvironmentVariable("VORN_PALETTE") == QLatin1String("dark"))
        QApplication::setPalette(DarkPalette());
    QApplication::setApplicationName(QStringLiteral("VORN"));
    QApplication::setQuitOnLastWindowClosed(false);
    SetStepErrorHandler([](const QString& message) {
        ShowMessage(nullptr, kCaptionError, message, MsgIcon::Error);
    });

    TTrayIcon tray;
    TProgramOptions options;
    options.iniPath = IniPath();
    options.tray = &tray;
    options.wakeSources = TWakeWatcher::TSources{};
    options.notificationBus = TDesktopNotifier::kSessionBus;
    options.pingEchoer = [](int cancelFd) {
        return std::make_unique<TIcmpEchoer>(TIcmpEchoOptions{TIcmpSocketKind::Any, cancelFd});
    };
    // What the console and the ignore-list window show is kept from the start, before either
    // window is made, and outlives both.
    TConsoleLogModel consoleLog;
    TIgnoreListModel ignoreList;
    TProgram program(options);
    if (!program.Create())
        return 0;
    TMainForm& mainForm = program.MainForm();

    // The windows that start hidden are made when first opened (the ping window by its first
    // figures); of their creation only what has effects runs here, in its order. They end
    // before the main window.
    std::unique_ptr<TConsoleForm> consoleForm;
    mainForm.SetConsoleForm(&consoleLog, [&] {
        consoleForm = std::make_unique<TConsoleForm>(&mainForm.CommandQueue(), &consoleLog);
        return consoleForm.get();
    });
    std::unique_ptr<TAboutForm> aboutForm;
    mainForm.SetAboutForm([&] {
        aboutForm = std::make_unique<TAboutForm>(&mainForm);
        return aboutForm.get();
    });
    std::unique_ptr<TPingForm> pingForm;
    mainForm.SetPingForm([&] {
        pingForm = std::make_unique<TPingForm>();
        return pingForm.get();
    });
    const QString historyFolder = HistoryFolderPath();
    MakeHistoryFolder(historyFolder);
    RemoveHistoryTemporaries(historyFolder);
    std::unique_ptr<THistoryForm> historyForm;
    mainForm.SetHistoryForm([&] {
        historyForm = std::make_unique<THistoryForm>();
        historyForm->FormCreate(historyFolder);
        return historyForm.get();
    });
    LoadIgnoreList(ignoreList, TIniFile(IniPath()));
    std::unique_ptr<TIgnoreForm> ignoreForm;
    mainForm.SetIgnoreForm(&ignoreList, [&] {
        ignoreForm = std::make_unique<TIgnoreForm>(&ignoreList);
        return ignoreForm.get();
    });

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
    // The session manager asks for the data at a log-off and at a checkpoint alike, and the
    // session may go on; only its "die", which reaches the application as a request to quit,
    // ends the session. Qt's own handling of that request would only try to close the windows,
    // which the main window answers by hiding.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm,
                     [&mainForm](QSessionManager&) { mainForm.CommitData(); });
    TQuitRequestFilter quitRequest(QuitRequestHandler(mainForm, logOff));
    const TDisplayLossWatcher displayLoss([&mainForm] { mainForm.SaveAtDisplayLoss(); });
    app.installEventFilter(&quitRequest);

    const TSettingsHooks hooks = MainFormSettingsHooks(mainForm);
    // The dialog's creation is the settings load, and on the first run the welcome and the
    // dialog shown. With a configuration file the load runs without it, and the dialog, made
    // when first opened, shows the settings record.
    std::unique_ptr<TSettingsForm> settingsForm;
    if (LoadSettingsWithoutDialog(IniPath(), hooks)) {
        mainForm.SetSettingsForm([&settingsForm, &mainForm, hooks] {
            settingsForm = std::make_unique<TSettingsForm>(IniPath(), hooks,
                                                           CurrentSettings().Snapshot(), &mainForm);
            return settingsForm.get();
        });
    } else {
        settingsForm = std::make_unique<TSettingsForm>(IniPath(), hooks, &mainForm);
        mainForm.SetSettingsForm(settingsForm.get());
    }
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
