#pragma once

#include <QFont>

namespace vorn {

// The font of the program's windows: Tahoma at 13 pixels. Where Tahoma is not installed, faces
// close to its widths stand in for it (the usual fallback, DejaVu Sans, is a tenth wider, and
// the windows' fixed layouts were made for Tahoma). The stand-ins are registered for every
// font of the Tahoma family, also those a window builds on its own.
QFont WindowFont();

} // namespace vorn
