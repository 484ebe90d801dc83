#include "platform/ui/MessageBox.h"

#include "platform/Synchronize.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <utility>

namespace vorn {
namespace {

// Read and written on the window thread only.
MessageHandler& Handler()
{
    static MessageHandler handler;
    return handler;
}

QMessageBox::Icon ToIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    }
    return QMessageBox::Ok;
}

MsgResult ToResult(int clicked, MsgButtons buttons)
{
    switch (clicked) {
    case QMessageBox::Ok:
        return MsgResult::Ok;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    // exec() yields the value of the standard button pressed; anything else counts as a dismissed
    // box.
    default:
        return DismissedAnswer(buttons);
    }
}

MsgResult ShowOnWindowThread(QWidget* parent, const TMessageRequest& request)
{
    if (const MessageHandler& handler = Handler())
        return handler(request);

    // A box without a window of its own belongs to the one the person is in: the window
    // manager then gives the focus back to that window when the box closes, not to another.
    QMessageBox box(parent != nullptr ? parent : QApplication::activeWindow());
    box.setWindowTitle(request.caption);
    // Gateway text reaches message boxes, and QMessageBox would guess markup in it.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setIcon(ToIcon(request.icon));
    box.setStandardButtons(ToButtons(request.buttons));
    return ToResult(box.exec(), request.buttons);
}

} // namespace

// Picks the answer that agrees to nothing where the buttons offer one: Cancel for OkCancel, No for
// YesNo.
MsgResult DismissedAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgResult::Ok;
    case MsgButtons::OkCancel:
        return MsgResult::Cancel;
    case MsgButtons::YesNo:
        return MsgResult::No;
    }
    return MsgResult::Cancel;
}

MsgResult ShowMessage(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
                      MsgButtons buttons)
{
    const TMessageRequest request{caption, text, icon, buttons};
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread())
        return ShowOnWindowThread(parent, request);

    MsgResult result = DismissedAnswer(buttons);
    Synchronize([&] { result = ShowOnWindowThread(parent, request); });
    return result;
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    // Passing an empty handler brings real boxes back.
    return std::exchange(Handler(), std::move(handler));
}

} // namespace vorn
