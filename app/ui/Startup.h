#pragma once

namespace vorn {

// The whole program: start-up, the message loop and the end. Returns the exit code.
int RunVorn(int argc, char** argv);

} // namespace vorn
