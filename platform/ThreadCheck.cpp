#include "platform/ThreadCheck.h"

#include <QCoreApplication>
#include <atomic>
#include <thread>

namespace vorn {
namespace {

// Kept as a thread id rather than asked of QThread::currentThread(): that would give every
// worker (a std::thread) an adopted QThread the first time it is checked.
std::atomic<std::thread::id>& WindowThreadId()
{
    static std::atomic<std::thread::id> id;
    return id;
}

// Runs on the thread that makes the application, whenever one is made.
void NoteWindowThread()
{
    WindowThreadId().store(std::this_thread::get_id());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(NoteWindowThread)

bool OnWindowThread()
{
    if (QCoreApplication::instance() == nullptr)
        return true;
    return std::this_thread::get_id() == WindowThreadId().load();
}

void AssertWindowThread(const char* where)
{
    if (!OnWindowThread())
        qFatal("%s: called off the window thread, which alone may call it", where);
}

} // namespace vorn
