#pragma once

namespace vorn {

// The pause after a command line, from two draws r1 and r2 of 0 to 32767. The burst counter
// counts the lines since the last long pause: up to a threshold of 2 to 5 lines (from r1) the
// pause is short, 3000 + r2 / 16 ms; past it, long, 6000 + r2 / 16 ms, and the count starts
// again. burst must already count the line just sent.
int PauseAfterCommandMs(int& burst, int r1, int r2);

// The pause before the next connection attempt after `failures` attempts in a row have failed
// (or the connection dropped): firstMs doubled for each one, up to maxMs, then moved by jitter
// (-0.1 to 0.1 of it) so that many programs dropped at once do not all come back together.
int RetryPauseMs(int failures, int firstMs, int maxMs, double jitter);

} // namespace vorn
