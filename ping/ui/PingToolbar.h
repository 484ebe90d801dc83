#pragma once

#include "ping/PingStats.h"

#include <QToolBar>
#include <functional>

class QAction;

namespace vorn {

class TPingForm;
class TPingThread;

// The ping monitor's toolbar: "*" or the last round trip, a click opening the ping window. Its
// own shown state, not its window's, drives the ping thread: pinging goes on while the main
// window is hidden in the tray.
class TPingToolbar : public QToolBar
{
    Q_OBJECT
public:
    // The ping window, made when first needed; null when there is none.
    using TPingFormGetter = std::function<TPingForm*()>;

    // visibility is "Show Ping", kept checked while the toolbar shows; details opens the window.
    TPingToolbar(QAction* visibility, QAction* details, TPingFormGetter pingForm,
                 QWidget* parent = nullptr);

    // Without a thread, showing the toolbar pings nothing.
    void SetPingThread(TPingThread* thread) { pingThread_ = thread; }
    // From here on shown or hidden drives nothing: the program is ending.
    void StopWatching();

    void PingUpdate(const TPingResult& result); // the ping thread's update, on the window thread
    // Marks on the ping window's graph while pinging: the connection shown going from logged
    // in to not logged in, and an echo that could not be sent.
    void ConnectionShown(bool loggedIn);
    void PingNotSent();
    void PingDetailsButtonClick();
    void PingLabelClick();
    QAction* PingLabel() const { return pingLabel_; }

signals:
    // Shown or hidden without a fresh start of the pinging: no figures are on their way.
    void pingingIdle();

private:
    void VisibleChanged();

    QAction* visibility_;
    TPingFormGetter pingForm_;
    TPingThread* pingThread_ = nullptr;
    QAction* pingLabel_ = nullptr;
    QObject* watcher_ = nullptr;
    bool loggedIn_ = false;
};

} // namespace vorn
