#pragma once

#include "app/DesktopNotices.h"
#include "app/GatewayEvents.h"
#include "app/Roster.h"
#include "app/TrayNotices.h"
#include "app/ui/StatsWindows.h"
#include "gateway/Connection.h"
#include "ping/PingThread.h"
#include "platform/WakeWatcher.h"

#include <QString>
#include <memory>
#include <optional>

namespace vorn {

class TAddUserForm;
class TChatWindows;
class TDesktopNotifier;
class TGateway;
class TMainForm;
class TPresenceHistoryForm;
class TPresenceRecorder;
class TSingleInstance;
class TTrayIcon;

struct TProgramOptions
{
    QString iniPath; // Vorn.ini
    QString lockDir; // where the single-instance lock lives; empty for the session's default
    TTrayIcon* tray = nullptr;          // not owned
    quint16 gatewayPort = kGatewayPort; // tests talk to a gateway of their own
    QString historyFolder;              // empty: "history" beside iniPath
    QString presenceLog;                // empty: "presence.log" beside iniPath
    // How the ping reaches the gateway host. Without one there is no ping thread, and showing
    // the ping toolbar pings nothing (tests that do not ping).
    TEchoerFactory pingEchoer;
    // Where the machine's wake from sleep and the network's return are learnt. Without them
    // nothing is watched (tests that deliver the events themselves give sources that listen to
    // nothing).
    std::optional<TWakeWatcher::TSources> wakeSources;
    // Where the desktop notices go: a bus's address, or TDesktopNotifier::kSessionBus; empty for
    // none (tests that do not look at them keep the desktop quiet).
    QString notificationBus;
};

// The program's objects, made and wired in one place: the roster, the tray notices, the
// gateway's events, the chat and statistics windows, the main window, and at Create the
// connection and the ping thread. The program and the tests build it alike.
class TProgram
{
public:
    explicit TProgram(TProgramOptions options);
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Takes the single-instance lock, adds the tray icon, makes the connection and the ping
    // thread and restores the roster and bounds. False when another instance runs: the message
    // has been shown and nothing else was set up.
    bool Create();

    TMainForm& MainForm() { return *mainForm_; }
    TGatewayEvents& Events() { return events_; }
    TTrayNotices& Notices() { return notices_; }
    TRosterModel& Roster() { return roster_; }
    TChatWindows& ChatWindows() { return *chatWindows_; }
    TStatsWindows& StatsWindows() { return statsWindows_; }
    TGateway& Gateway() { return *gateway_; }
    TPingThread* PingThread() const { return pingThread_.get(); }
    TWakeWatcher* WakeWatcher() const { return wakeWatcher_.get(); }
    // Made by Create.
    TPresenceRecorder* Presence() const { return presence_.get(); }
    void ShowPresenceHistory(const QByteArray& name);
    TPresenceHistoryForm* PresenceHistoryForm() const { return presenceForm_.get(); }
    TDesktopNotices& DesktopNotices() { return *desktopNotices_; }
    TDesktopNotifier* Notifier() const { return notifier_.get(); } // none without a bus

    // The ping thread's update, on the window thread: the toolbar, the ping window, the tray.
    void PingUpdate(const TPingResult& result);
    // What the tray shows.
    QString TrayHint() const { return notices_.Hint(); }
    int TrayImage() const;
    TTrayView TrayView() const;

private:
    TGatewayEventsHooks EventsHooks();
    void ShowTray();

    TProgramOptions options_;
    std::unique_ptr<TSingleInstance> lock_;
    TRosterModel roster_;
    TTrayNotices notices_;
    TStatsWindows statsWindows_;
    std::unique_ptr<TChatWindows> chatWindows_;
    std::unique_ptr<TMainForm> mainForm_;
    std::unique_ptr<TAddUserForm> addUserForm_; // made when first asked for; the main window's
    TGatewayEvents events_;
    std::unique_ptr<TDesktopNotifier> notifier_;
    std::unique_ptr<TDesktopNotices> desktopNotices_;
    std::unique_ptr<TGateway> gateway_;
    std::unique_ptr<TPingThread> pingThread_;
    std::unique_ptr<TWakeWatcher> wakeWatcher_;
    int shownTrayImage_ = -1;
    std::unique_ptr<TPresenceRecorder> presence_;
    std::unique_ptr<TPresenceHistoryForm> presenceForm_;
};

// The picture index the tray shows for a picture.
int TrayPictureImage(TTrayPicture picture);

} // namespace vorn
