#pragma once

#include <QtGlobal>

namespace vorn {

// Whether the calling thread is the window thread: the thread that made the QCoreApplication.
// Without an application there is no window thread to tell apart, and every thread counts as
// it: models that unit tests and tools build on their own thread then need none.
bool OnWindowThread();

// Ends the program (qFatal) with a message naming where, when called off the window thread.
void AssertWindowThread(const char* where);

} // namespace vorn

// At the top of a method that only the window thread may call: a call from a worker then ends
// a test run at once instead of racing. VORN_THREAD_CHECKS (a CMake option) turns it on.
#ifdef VORN_THREAD_CHECKS
#define VORN_ASSERT_WINDOW_THREAD() ::vorn::AssertWindowThread(Q_FUNC_INFO)
#else
#define VORN_ASSERT_WINDOW_THREAD() static_cast<void>(0)
#endif
