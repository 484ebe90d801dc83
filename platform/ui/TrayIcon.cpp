#include "platform/ui/TrayIcon.h"

#include "platform/ui/PlainText.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace vorn {

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent) {}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::Add()
{
    if (added_)
        return;
    added_ = true;
    tip_.clear();
    icon_ = new QSystemTrayIcon(this);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        switch (r) {
        case QSystemTrayIcon::Trigger:
            emit mouseEvent(LeftButtonDown);
            break;
        case QSystemTrayIcon::DoubleClick:
            emit mouseEvent(LeftButtonDoubleClick);
            break;
        case QSystemTrayIcon::Context:
            emit mouseEvent(RightButtonDown);
            break;
        default:
            break;
        }
    });
}

void TTrayIcon::Update(const QIcon& icon, const QString& tip)
{
    if (!added_)
        return;
    tip_ = tip.left(kMaxTip);
    icon_->setIcon(icon);
    // A notice names a user, and the tip must show the name as it is spelled.
    icon_->setToolTip(UnguessableText(tip_));
    // Qt refuses to show an icon without a picture, so the icon appears with its first update.
    if (!icon_->isVisible())
        icon_->show();
}

void TTrayIcon::Remove()
{
    if (!added_)
        return;
    added_ = false;
    tip_.clear();
    icon_->hide();
    delete icon_;
    icon_ = nullptr;
}

bool TTrayIcon::Available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::SetMenu(QMenu* menu)
{
    if (icon_)
        icon_->setContextMenu(menu);
}

} // namespace vorn
