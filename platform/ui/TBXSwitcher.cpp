/*
 * Switches the look of the whole application by replacing its QStyle. The name of the starting
 * style is remembered once, and each later switch builds its platform style from that name.
 */
#include "platform/ui/TBXSwitcher.h"

#include "platform/ui/OfficeXPStyle.h"
#include "platform/ui/PlatformStyle.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace vorn {
namespace {

// The style the application started with; every switch builds a fresh one of that kind,
// because the application deletes the style it replaces.
QString PlatformStyleName()
{
    // Evaluated on the first call only, so that call must come before any setStyle here;
    // afterwards the current style would no longer be the starting one.
    static const QString name = [] {
        const QString started = QApplication::style()->name();
        return started.isEmpty() ? QStringLiteral("Fusion") : started;
    }();
    return name;
}

QStyle* PlatformStyle()
{
    QStyle* base = QStyleFactory::create(PlatformStyleName());
    return new TPlatformStyle(base != nullptr ? base
                                              : QStyleFactory::create(QStringLiteral("Fusion")));
}

} // namespace

void TBXSwitcher::InstallPlatformStyle()
{
    PlatformStyleName();
    QApplication::setStyle(PlatformStyle());
}

TBXSwitcher::TBXSwitcher(QObject* parent) : QObject(parent)
{
    PlatformStyleName();
}

TBXSwitcher::~TBXSwitcher()
{
    // At shutdown the application object may already be gone, and then there is no style to
    // restore.
    if (theme_ != kThemeDefault && QApplication::instance() != nullptr)
        QApplication::setStyle(PlatformStyle());
}

bool TBXSwitcher::SetTheme(const QString& name)
{
    if (name != kThemeDefault && name != kThemeOfficeXP)
        return false;
    if (name == theme_)
        return true;
    if (name == kThemeOfficeXP)
        QApplication::setStyle(new TOfficeXPStyle(PlatformStyle()));
    else
        QApplication::setStyle(PlatformStyle());
    // Stored before the signal, so a slot that calls Theme() gets the new name.
    theme_ = name;
    emit themeChanged(theme_);
    return true;
}

} // namespace vorn
