/*
 * Paints the tools, console, magnifier and clock pictures as layers of vector shapes. Later shapes
 * cover earlier ones, so the order of the drawing calls decides what is seen. Pens and brushes are
 * left set at the end of a picture, and DrawImage restores the painter afterwards; a save and
 * restore in here ends a rotation or a clip before the next shape is drawn.
 */
#include "images/ui/ImageDrawing.h"
#include "images/ui/ImageInk.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace vorn {

namespace {

// Both tools are drawn along the x axis about the origin and then turned into place.
void DrawScrewdriver(QPainter& painter)
{
    painter.save();
    // The move must come before the turn: then the origin lands on the centre (8, 8) and the tool
    // turns about it. The other way round it would land near (0, 11.3).
    painter.translate(8.0, 8.0);
    // With y pointing down, a positive angle turns clockwise: the tip at x = 6.5 comes to about
    // (12.6, 12.6), lower right, and the handle points to the upper left.
    painter.rotate(45.0);

    QPainterPath shaft;
    shaft.moveTo(-1.5, -0.9);
    shaft.lineTo(4.8, -0.9);
    shaft.lineTo(6.5, -0.4);
    shaft.lineTo(6.5, 0.4);
    shaft.lineTo(4.8, 0.9);
    shaft.lineTo(-1.5, 0.9);
    shaft.closeSubpath();
    painter.setPen(ink::Line(QColor(0x3c, 0x44, 0x4e), 0.9));
    painter.setBrush(
        ink::Gradient(QRectF(0, -0.9, 1, 1.8), QColor(0xe4, 0xe8, 0xec), QColor(0x78, 0x82, 0x8e)));
    painter.drawPath(shaft);

    // The handle ends at x = -1.4 and the shaft begins at -1.5; drawn second, the handle hides the
    // joint.
    QPainterPath handle;
    handle.addRoundedRect(QRectF(-7.2, -1.8, 5.8, 3.6), 1.5, 1.5);
    const QColor red(0xe0, 0x3c, 0x28);
    painter.setPen(ink::Edge(red));
    painter.setBrush(ink::Gradient(QRectF(0, -1.8, 1, 3.6), red.lighter(140), red.darker(115)));
    painter.drawPath(handle);
    painter.restore();
}

void DrawWrench(QPainter& painter)
{
    painter.save();
    painter.translate(8.0, 8.0);
    // Turned the other way, so the wrench crosses the screwdriver, with its head near (10.4, 5.6)
    // at the upper right.
    painter.rotate(-45.0);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(-6.8, -1.3, 9.0, 2.6), 1.3, 1.3);
    QPainterPath head;
    head.addEllipse(QPointF(3.4, 0.0), 3.5, 3.5);
    // One united outline: drawn as two paths, the edges of the bar and the head would show inside
    // each other.
    shape = shape.united(head);
    QPainterPath jaw;
    jaw.addRect(QRectF(3.6, -1.4, 4.0, 2.8));
    jaw.addEllipse(QPointF(3.6, 0.0), 1.4, 1.4);
    shape = shape.subtracted(jaw);

    painter.setPen(ink::Line(QColor(0x3c, 0x44, 0x4e)));
    painter.setBrush(
        ink::Gradient(QRectF(0, -3.2, 1, 6.4), QColor(0xf0, 0xf3, 0xf6), QColor(0x86, 0x91, 0x9e)));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace

void DrawTools(QPainter& painter)
{
    // The wrench comes second and so lies on top where the two cross at the centre.
    DrawScrewdriver(painter);
    DrawWrench(painter);
}

void DrawConsole(QPainter& painter)
{
    const QRectF bezel(0.5, 5.5, 11.0, 8.0);
    painter.setPen(ink::Line(QColor(0x25, 0x29, 0x2e)));
    painter.setBrush(ink::Gradient(bezel, QColor(0x7a, 0x82, 0x8c), QColor(0x3a, 0x40, 0x48)));
    painter.drawRoundedRect(bezel, 1.0, 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        ink::Gradient(QRectF(2, 7, 8, 5), QColor(0x9a, 0xd0, 0xff), QColor(0x2a, 0x6c, 0xc8)));
    painter.drawRect(QRectF(2.0, 7.0, 8.0, 5.0));
    painter.setBrush(QColor(0x4a, 0x50, 0x58));
    painter.drawRect(QRectF(5.0, 14.0, 2.0, 1.0));
    // Starts at 14.8, inside the stand that reaches down to 15, so no gap opens between them.
    painter.drawRoundedRect(QRectF(3.0, 14.8, 6.0, 1.2), 0.5, 0.5);

    const QPointF centre(11.5, 4.5);
    const qreal radius = 4.0;
    // The light comes from the upper left, at (10, 3). The globe's farthest point is about 6.1
    // from there, within the gradient's radius of 6.4, so the shading runs across the whole globe.
    QRadialGradient sea(centre + QPointF(-1.5, -1.5), radius * 1.6);
    sea.setColorAt(0.0, QColor(0xa8, 0xd8, 0xff));
    sea.setColorAt(1.0, QColor(0x1a, 0x5c, 0xbc));
    QPainterPath globe;
    globe.addEllipse(centre, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sea);
    painter.drawPath(globe);

    // The clip cuts the land at the globe's edge: the small ellipse reaches about 4.1 from the
    // centre, past the radius of 4. It has to end before the outline, whose outer half lies
    // outside the globe's path.
    painter.save();
    painter.setClipPath(globe);
    painter.setBrush(
        ink::Gradient(QRectF(8, 0, 8, 9), QColor(0x8c, 0xdc, 0x5a), QColor(0x2e, 0x94, 0x20)));
    QPainterPath land;
    land.moveTo(9.0, 1.6);
    land.cubicTo(10.5, 0.9, 12.0, 1.8, 11.4, 3.0);
    land.cubicTo(11.0, 3.9, 12.2, 4.6, 11.4, 5.6);
    land.cubicTo(10.6, 6.6, 9.6, 5.6, 9.4, 4.6);
    land.cubicTo(9.2, 3.8, 7.8, 2.4, 9.0, 1.6);
    land.closeSubpath();
    land.addEllipse(QPointF(13.6, 6.4), 1.4, 1.0);
    painter.drawPath(land);
    painter.restore();

    painter.setPen(ink::Line(QColor(0x12, 0x3f, 0x8e)));
    // Without a fill, the outline leaves the sea and land visible.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(globe);
}

void DrawMagnifier(QPainter& painter)
{
    painter.setPen(ink::Line(QColor(0x2e, 0x32, 0x38), 3.0));
    painter.drawLine(QPointF(10.4, 10.4), QPointF(13.6, 13.6));
    // A thinner, lighter line, shifted towards the upper right within the dark one, gives the
    // handle its shine.
    painter.setPen(ink::Line(QColor(0x7a, 0x82, 0x8c), 1.0));
    painter.drawLine(QPointF(10.6, 10.0), QPointF(13.0, 12.4));

    const QPointF centre(6.5, 6.5);
    painter.setPen(ink::Line(QColor(0x55, 0x5f, 0x6c), 1.6));
    painter.setBrush(
        ink::Gradient(QRectF(2, 2, 9, 9), QColor(0xf0, 0xf8, 0xff), QColor(0x9c, 0xcc, 0xf4)));
    painter.drawEllipse(centre, 4.6, 4.6);
    painter.setPen(ink::Line(QColor(255, 255, 255, 220), 1.0));
    painter.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock: from 100 to
    // 170 degrees, the shine lies at the upper left of the lens.
    painter.drawArc(QRectF(3.7, 3.7, 5.6, 5.6), 100 * 16, 70 * 16);
}

void DrawClock(QPainter& painter)
{
    const QRectF rim(1.5, 1.5, 13.0, 13.0);
    painter.setPen(ink::Edge(ink::kBlue));
    painter.setBrush(ink::Shaded(rim, ink::kBlue));
    painter.drawEllipse(rim);
    // A radius of 5 inside the rim's 6.5 leaves a blue ring 1.5 wide.
    const QRectF face(3.0, 3.0, 10.0, 10.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink::Gradient(face, QColor(0xe6, 0xec, 0xf4), Qt::white));
    painter.drawEllipse(face);

    painter.setBrush(QColor(0x6a, 0x74, 0x80));
    for (const QPointF tick : {QPointF(8, 4), QPointF(12, 8), QPointF(8, 12), QPointF(4, 8)})
        painter.drawEllipse(tick, 0.6, 0.6);

    painter.setPen(ink::Line(QColor(0x22, 0x26, 0x2c), 1.4));
    // The hands point straight up and 30 degrees below three o'clock, so the clock shows four.
    painter.drawLine(QPointF(8.0, 8.0), QPointF(8.0, 4.6));
    painter.drawLine(QPointF(8.0, 8.0), QPointF(10.6, 9.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd8, 0x2a, 0x1e));
    // Drawn last, to cover the point where the hands meet.
    painter.drawEllipse(QPointF(8.0, 8.0), 0.9, 0.9);
}

} // namespace vorn
