#pragma once

#include <QPalette>

namespace vorn {

// A dark palette as dark desktops give Fusion: light text on dark grey, a blue selection. For
// looking at the program on a dark theme where the desktop has none (VORN_PALETTE=dark), and
// for the tests that the program's colours follow one.
QPalette DarkPalette();

} // namespace vorn
