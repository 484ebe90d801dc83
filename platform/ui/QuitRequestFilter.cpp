/*
 * Gives the handler first say over Quit events sent to the application object; a true answer ends
 * the event's delivery there.
 */
#include "platform/ui/QuitRequestFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <utility>

namespace vorn {

TQuitRequestFilter::TQuitRequestFilter(std::function<bool()> handler) : handler_(std::move(handler))
{}

bool TQuitRequestFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        return handler_();
    return false;
}

} // namespace vorn
