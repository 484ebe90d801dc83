#pragma once

#include <chrono>
#include <functional>

namespace vorn::test {

// The guard only keeps a broken test from hanging: it is far longer than any wait should take
// and no test measures time with it.
inline constexpr std::chrono::milliseconds kGenerousGuard{60000};

// Runs the calling thread's events until done() holds; false when the guard ran out first.
bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds guard = kGenerousGuard);

// Waits for done() without running events, so that nothing handed to this thread runs meanwhile.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds guard = kGenerousGuard);

} // namespace vorn::test
