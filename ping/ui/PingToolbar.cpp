/*
 * Keeps the ping toolbar, its visibility action and the ping thread in step, and passes results on
 * to the form and the label. Toggling the action shows or hides the toolbar; the watcher notices
 * and VisibleChanged tells the thread. The form is fetched anew at each use and may be null.
 */
#include "ping/ui/PingToolbar.h"

#include "ping/PingThread.h"
#include "ping/ui/PingUnit.h"

#include <QAction>
#include <QEvent>
#include <utility>

namespace vorn {
namespace {

// Tells when a widget is shown or hidden itself, not when its window is.
class TShownStateWatcher : public QObject
{
public:
    // The watched widget is also the parent, so it deletes the watcher unless StopWatching has
    // done so before.
    TShownStateWatcher(QWidget* watched, std::function<void()> changed)
        : QObject(watched), changed_(std::move(changed))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            changed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

} // namespace

TPingToolbar::TPingToolbar(QAction* visibility, QAction* details, TPingFormGetter pingForm,
                           QWidget* parent)
    : QToolBar(parent), visibility_(visibility), pingForm_(std::move(pingForm))
{
    pingLabel_ = addAction(QStringLiteral("*"));
    pingLabel_->setObjectName(QStringLiteral("PingLabel"));
    pingLabel_->setToolTip(QStringLiteral("Click to open Ping history"));
    // Hidden before the watcher exists, so this first hide does not reach VisibleChanged.
    hide();
    connect(visibility_, &QAction::toggled, this, &QWidget::setVisible);
    watcher_ = new TShownStateWatcher(this, [this] { VisibleChanged(); });
    connect(pingLabel_, &QAction::triggered, this, [this] { PingLabelClick(); });
    connect(details, &QAction::triggered, this, [this] { PingDetailsButtonClick(); });
}

void TPingToolbar::StopWatching()
{
    // Deleting the watcher also removes its event filter, so later hides no longer reach the
    // thread.
    delete watcher_;
    watcher_ = nullptr;
}

void TPingToolbar::VisibleChanged()
{
    const bool shown = !isHidden();
    // When the action itself caused the change, its state already matches and no further toggle
    // follows.
    visibility_->setChecked(shown);
    // Only a thread woken from parking gets fresh figures; in the other cases the label returns to
    // "*".
    if (pingThread_ && pingThread_->ToolbarShownChanged(shown)) {
        if (TPingForm* f = pingForm_())
            f->ResetButtonClick();
        return;
    }
    emit pingingIdle();
    pingLabel_->setText(QStringLiteral("*"));
}

void TPingToolbar::PingDetailsButtonClick()
{
    TPingForm* f = pingForm_();
    if (!f)
        return;
    f->show();
    f->raise();
    f->activateWindow();
}

void TPingToolbar::PingLabelClick()
{
    PingDetailsButtonClick();
}

void TPingToolbar::PingUpdate(const TPingResult& result)
{
    if (TPingForm* f = pingForm_())
        f->PingUpdate(result);
    pingLabel_->setText(PingResultText(result) + QStringLiteral("ms"));
}

void TPingToolbar::ConnectionShown(bool loggedIn)
{
    // The state is stored even when nothing is reported, so only a change from logged in to
    // offline counts.
    const bool wasLoggedIn = std::exchange(loggedIn_, loggedIn);
    // While the toolbar is hidden nothing is pinged and the window may not even be made.
    if (!wasLoggedIn || loggedIn || isHidden())
        return;
    if (TPingForm* f = pingForm_())
        f->GatewayWentOffline();
}

void TPingToolbar::PingNotSent()
{
    if (TPingForm* f = pingForm_())
        f->PingNotSent();
}

} // namespace vorn
