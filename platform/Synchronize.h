#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <thread>

namespace vorn {

// Hands a step to the window thread (the thread of the QCoreApplication) and waits until it
// has run there, as one piece. Called on the window thread itself, the step runs at once.
// Returns true when the step ran; false when the program is shutting down, in which case the
// step is not run (and a worker blocked here is released).
//
// A step that throws while handed over is caught on the window thread, given to the step error
// handler there, and counts as run: the worker gets true and goes on. Called on the window
// thread itself, the exception reaches the caller as from any direct call.
bool Synchronize(const std::function<void()>& step);

// Hands a step to the window thread without waiting for it: it runs there later, steps posted
// in the order posted, unless the program is shutting down by then. Any thread (on the window
// thread too, where it runs later as well). What the step needs travels in it, under a lock the
// thread sanitizer sees; it must itself make sure that what it touches is still there.
void Post(std::function<void()> step);

// On the window thread, inside a handed-over step: runs a part of it as if it had been handed
// over by itself, so that an exception it throws goes to the step error handler and the rest
// of the step goes on.
void RunAsHandedStep(const std::function<void()>& part);

// Called once by the window thread when the program ends, before anything a step could touch
// is destroyed: no step runs after this, and every worker waiting in Synchronize returns false.
void BeginShutdown();
bool IsShuttingDown();

// For tests only: allow steps to run again after BeginShutdown.
void ResetShutdownForTests();

// Receives, on the window thread, the message of an exception thrown by a handed-over step.
// Without one, the message goes to the Qt log as a critical message. Returns the previous one.
using StepErrorHandler = std::function<void(const QString& message)>;
StepErrorHandler SetStepErrorHandler(StepErrorHandler handler);

// For the worker framework: from now on steps handed over by this thread are refused, and one it
// is waiting for is released with false, so that a thread being ended never waits on the window
// thread (which may be the one joining it). AllowStepsOf undoes it once the thread has ended,
// as the address may be reused by a later thread.
void RefuseStepsOf(std::thread::id thread);
void AllowStepsOf(std::thread::id thread);

// For tests only: how many handed-over steps are waiting for the window thread.
std::size_t PendingStepsForTests();

} // namespace vorn
