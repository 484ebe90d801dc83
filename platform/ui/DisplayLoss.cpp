/*
 * Watches Qt's log output for the message that the display connection broke, and runs a stored
 * save from inside the message handler. The watcher's constructor fills the globals the handler
 * reads, and its destructor puts the previous handler back before clearing them. A watcher's save
 * runs at most once.
 */
#include "platform/ui/DisplayLoss.h"

#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <utility>

namespace vorn {
namespace {

QtMessageHandler g_previous = nullptr;
std::function<void()>* g_save = nullptr;
bool g_saving = false;

MsgResult AnswerOnTheErrorOutput(const TMessageRequest& request)
{
    std::fprintf(stderr, "VORN: %s: %s\n", qPrintable(request.caption), qPrintable(request.text));
    return DismissedAnswer(request.buttons);
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Said first, so the reason stands before anything the save reports.
    if (g_previous)
        g_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    // A message can be logged while no application object exists, so that is tested before its
    // thread is asked for.
    const bool onWindowThread = QCoreApplication::instance() != nullptr &&
                                QThread::currentThread() == QCoreApplication::instance()->thread();
    if (g_save == nullptr || g_saving || !onWindowThread || !IsDisplayLossMessage(type, message))
        return;
    g_saving = true; // a message logged by the save comes back here
    const MessageHandler boxes = SetMessageHandler(AnswerOnTheErrorOutput);
    (*std::exchange(g_save, nullptr))();
    SetMessageHandler(boxes);
    g_saving = false;
}

} // namespace

bool IsDisplayLossMessage(QtMsgType type, const QString& message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return false;
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection broke"));
}

TDisplayLossWatcher::TDisplayLossWatcher(std::function<void()> save)
{
    // Static storage keeps the callable in place for g_save, which holds just its address.
    static std::function<void()> held;
    held = std::move(save);
    g_save = &held;
    g_previous = qInstallMessageHandler(OnMessage);
}

TDisplayLossWatcher::~TDisplayLossWatcher()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_save = nullptr;
}

} // namespace vorn
