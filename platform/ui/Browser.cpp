/*
 * Sends an address to the installed handler or, without one, to the desktop; installing a handler
 * returns the previous one for restoring.
 */
#include "platform/ui/Browser.h"

#include <QDesktopServices>

namespace vorn {
namespace {
BrowserHandler& Handler()
{
    static BrowserHandler handler;
    return handler;
}
} // namespace

void OpenAddress(const QUrl& address)
{
    if (Handler())
        Handler()(address);
    else
        QDesktopServices::openUrl(address);
}

BrowserHandler SetBrowserHandler(BrowserHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

} // namespace vorn
