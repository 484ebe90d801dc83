/*
 * Wraps Qt's event delivery so that exceptions end in a message box instead of unwinding through
 * the event loop.
 */
#include "app/ui/VornApplication.h"

#include "platform/ui/MessageBox.h"

namespace vorn {

bool TVornApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowMessage(nullptr, kCaptionError, QString::fromUtf8(e.what()), MsgIcon::Error);
    } catch (...) {
        ShowMessage(nullptr, kCaptionError, QStringLiteral("Unknown error"), MsgIcon::Error);
    }
    // Reached only after an exception; the event counts as not handled.
    return false;
}

} // namespace vorn
