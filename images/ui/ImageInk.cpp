/*
 * Builds the brushes and pens the pictures share, and fills and outlines paths with them. Fill and
 * FillPaper leave their pen and brush set on the painter, so the caller must set its own unless it
 * wants to go on with them.
 */
#include "images/ui/ImageInk.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vorn::ink {

QBrush Gradient(const QRectF& box, const QColor& top, const QColor& bottom)
{
    // The colours run straight down the box; beyond its top and bottom the end colours simply
    // continue.
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    return {gradient};
}

QBrush Shaded(const QRectF& box, const QColor& base)
{
    return Gradient(box, base.lighter(135), base.darker(108));
}

QColor EdgeOf(const QColor& base)
{
    return base.darker(175);
}

QPen Edge(const QColor& base, qreal width)
{
    return Line(EdgeOf(base), width);
}

QPen Line(const QColor& colour, qreal width)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void Fill(QPainter& painter, const QPainterPath& path, const QColor& base)
{
    painter.setPen(Edge(base));
    painter.setBrush(Shaded(path.boundingRect(), base));
    painter.drawPath(path);
}

void FillPaper(QPainter& painter, const QPainterPath& path)
{
    painter.setPen(Line(kPaperEdge));
    painter.setBrush(Gradient(path.boundingRect(), Qt::white, QColor(0xe4, 0xea, 0xf2)));
    painter.drawPath(path);
}

} // namespace vorn::ink
