#pragma once

class QPainter;
class QRectF;

namespace vorn {

// The pictures are designed on a 16 x 16 grid; lines of width 1 sit on half units so they
// fall on whole pixels at 16 px and its multiples.
inline constexpr double kImageGrid = 16.0;

// Draws image `index` into the square (0, 0) - (16, 16) of the painter's coordinates.
// Indexes without a picture draw nothing.
void DrawImage(QPainter& painter, int index);

// The groups of pictures, each drawn in the same 16 x 16 square.
void DrawUsers(QPainter& painter);
void DrawProgram(QPainter& painter);
void DrawNewPage(QPainter& painter);
void DrawBin(QPainter& painter);
void DrawTools(QPainter& painter);
void DrawCheckList(QPainter& painter);
void DrawConsole(QPainter& painter);
void DrawInformation(QPainter& painter);
void DrawPresence(QPainter& painter, int index);
void DrawEnvelope(QPainter& painter);
void DrawMagnifier(QPainter& painter);
void DrawClock(QPainter& painter);
void DrawFloppy(QPainter& painter);
void DrawPrinter(QPainter& painter);
void DrawIgnore(QPainter& painter);
void DrawTrayPresence(QPainter& painter, int index);
// The round sign of a tray presence picture in disc, with its mark.
void DrawPresenceBadge(QPainter& painter, const QRectF& disc, int index);

} // namespace vorn
