#pragma once

#include <functional>

namespace vorn {

// Hands a step to the window thread (the thread of the QCoreApplication) and waits until it
// has run there, as one piece. Called on the window thread itself, the step runs at once.
// Returns true when the step ran; false when the program is shutting down, in which case the
// step is not run (and a worker blocked here is released).
bool Synchronize(const std::function<void()>& step);

// Called once by the window thread when the program ends, before anything a step could touch
// is destroyed: no step runs after this, and every worker waiting in Synchronize returns false.
void BeginShutdown();
bool IsShuttingDown();

// For tests only: allow steps to run again after BeginShutdown.
void ResetShutdownForTests();

} // namespace vorn
