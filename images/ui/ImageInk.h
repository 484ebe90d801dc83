#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QRectF>

class QPainter;
class QPainterPath;

namespace vorn::ink {

// The common look of the pictures: a fill that is lighter at the top, a darker edge of
// the same hue, and white paper.
QBrush Shaded(const QRectF& box, const QColor& base);
QBrush Gradient(const QRectF& box, const QColor& top, const QColor& bottom);
QPen Edge(const QColor& base, qreal width = 1.0);
QPen Line(const QColor& colour, qreal width = 1.0);
QColor EdgeOf(const QColor& base);

void Fill(QPainter& painter, const QPainterPath& path, const QColor& base);
void FillPaper(QPainter& painter, const QPainterPath& path);

inline const QColor kPaperEdge{0x6f, 0x7d, 0x8f};
inline const QColor kBlue{0x2f, 0x72, 0xd6};
inline const QColor kSkin{0xf6, 0xcd, 0x9c};

} // namespace vorn::ink
