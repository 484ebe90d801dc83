#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vorn {

// The program's picture as the desktop's icon theme wants it, drawn by the same code as the
// window and tray icons.

// side x side pixels, transparent around the picture.
QImage ProgramIconImage(int side);

// The picture as SVG. The drawing cuts gaps out of what it has drawn (a composition mode SVG
// cannot say), so its shapes are collected and cut as paths first, and only the remaining
// fills are written. Empty, with the reason in *error, when the drawing uses anything the
// collection does not handle (clipping, pixmaps, other composition modes), rather than a
// picture that differs from the program's.
QByteArray ProgramIconSvg(QString* error);

} // namespace vorn
