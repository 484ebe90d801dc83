/*
 * Draws pictures of paper and office things from vector shapes, with coordinates between 0 and 16
 * units. Shapes are painted from back to front, so the order of the calls decides what hides what.
 * Many coordinates end in .5 because a line one unit wide then fills a whole pixel row or column
 * when a unit is one pixel. Pen and brush carry over from one step to the next and are left
 * changed on return.
 */
#include "images/ui/ImageDrawing.h"
#include "images/ui/ImageInk.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <numbers>

namespace vorn {

namespace {

// Ten points, 36 degrees apart, alternate between the two radii. The first angle is -90 degrees,
// which is up because y grows downwards: centre (4.5, 5.0) and outer radius 4.2 put the first tip
// at (4.5, 0.8).
QPainterPath Star(QPointF centre, qreal outer, qreal inner)
{
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const qreal r = i % 2 == 0 ? outer : inner;
        points << centre + QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    QPainterPath path;
    path.addPolygon(points);
    // The polygon is added open; without this the outline would lack the edge from the tenth point
    // back to the first.
    path.closeSubpath();
    return path;
}

} // namespace

void DrawNewPage(QPainter& painter)
{
    QPainterPath sheet;
    sheet.moveTo(4.5, 1.5);
    sheet.lineTo(10.5, 1.5);
    sheet.lineTo(13.5, 4.5);
    sheet.lineTo(13.5, 14.5);
    sheet.lineTo(4.5, 14.5);
    sheet.closeSubpath();
    ink::FillPaper(painter, sheet);

    // The triangle lies along the sheet's cut corner. Its outline uses the paper pen that
    // FillPaper left behind, so just the brush changes.
    QPainterPath fold;
    fold.moveTo(10.5, 1.5);
    fold.lineTo(10.5, 4.5);
    fold.lineTo(13.5, 4.5);
    fold.closeSubpath();
    painter.setBrush(QColor(0xc9, 0xd3, 0xdf));
    painter.drawPath(fold);

    const QColor gold(0xff, 0xc8, 0x1e);
    painter.setPen(ink::Edge(gold));
    // The star reaches down to about 8.4, a little past this box, and is plain gold there.
    painter.setBrush(ink::Gradient(QRectF(0, 0, 8, 8), QColor(0xff, 0xf0, 0x90), gold));
    painter.drawPath(Star(QPointF(4.5, 5.0), 4.2, 1.8));
}

void DrawBin(QPainter& painter)
{
    const QColor metal(0x9a, 0xa8, 0xb8);
    QPainterPath body;
    // The body tapers from 9 units wide at the top to 7 at the bottom.
    body.moveTo(3.5, 5.5);
    body.lineTo(12.5, 5.5);
    body.lineTo(11.5, 14.5);
    body.lineTo(4.5, 14.5);
    body.closeSubpath();
    painter.setPen(ink::Edge(metal));
    painter.setBrush(ink::Gradient(body.boundingRect(), metal.lighter(130), metal.darker(115)));
    painter.drawPath(body);

    // A translucent white line beside a dark one makes the left groove look raised.
    painter.setPen(ink::Line(QColor(255, 255, 255, 130)));
    painter.drawLine(QPointF(5.5, 7.5), QPointF(5.5, 12.5));
    painter.setPen(ink::Line(metal.darker(150)));
    painter.drawLine(QPointF(6.5, 7.5), QPointF(6.5, 12.5));
    painter.drawLine(QPointF(9.5, 7.5), QPointF(9.5, 12.5));

    QPainterPath handle;
    handle.addRoundedRect(QRectF(6.0, 1.5, 4.0, 2.5), 1.0, 1.0);
    painter.setPen(ink::Edge(metal));
    // Without this the handle would be filled with the body's gradient instead of staying hollow.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(handle);

    // The lid comes last so that it covers the lower end of the handle and the top edge of the
    // body.
    QPainterPath lid;
    lid.addRoundedRect(QRectF(2.5, 3.5, 11.0, 2.0), 0.8, 0.8);
    ink::Fill(painter, lid, metal);
}

void DrawCheckList(QPainter& painter)
{
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(2.5, 1.5, 11.0, 13.0), 1.0, 1.0);
    ink::FillPaper(painter, sheet);

    const QColor tick(0x2b, 0x9a, 0x22);
    // The offsets below are relative to the row: for y = 4.5 the tick runs (3.9, 4.3), (5.1, 5.5),
    // (7.2, 3.1).
    for (const qreal y : {4.5, 8.0, 11.5}) {
        painter.setPen(ink::Line(tick, 1.5));
        QPainterPath mark;
        mark.moveTo(3.9, y - 0.2);
        mark.lineTo(5.1, y + 1.0);
        mark.lineTo(7.2, y - 1.4);
        // An open path is still filled as if closed, so the brush must be off or the tick would
        // become a triangle.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
        painter.setPen(ink::Line(QColor(0x7a, 0x88, 0x9a)));
        painter.drawLine(QPointF(8.5, y + 0.0), QPointF(11.5, y + 0.0));
    }
}

void DrawEnvelope(QPainter& painter)
{
    const QRectF box(1.5, 3.5, 13.0, 9.0);
    QPainterPath back;
    back.addRoundedRect(box, 0.8, 0.8);
    painter.setPen(ink::Line(ink::kPaperEdge));
    painter.setBrush(ink::Gradient(box, QColor(0xff, 0xfb, 0xea), QColor(0xef, 0xe2, 0xb8)));
    painter.drawPath(back);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(ink::Line(QColor(0xc4, 0xb3, 0x82)));
    // The creases end on the flap's edges: at x = 6.5 the flap line, falling 5 units over 6.2, is
    // at 4 + 4.7 * 5 / 6.2, about 7.8.
    painter.drawLine(QPointF(2.5, 11.5), QPointF(6.5, 7.8));
    painter.drawLine(QPointF(13.5, 11.5), QPointF(9.5, 7.8));

    QPainterPath flap;
    flap.moveTo(1.8, 4.0);
    flap.lineTo(8.0, 9.0);
    flap.lineTo(14.2, 4.0);
    painter.setPen(ink::Line(ink::kPaperEdge));
    painter.drawPath(flap);
}

void DrawFloppy(QPainter& painter)
{
    QPainterPath body;
    body.moveTo(1.5, 1.5);
    body.lineTo(12.5, 1.5);
    body.lineTo(14.5, 3.5);
    body.lineTo(14.5, 14.5);
    body.lineTo(1.5, 14.5);
    body.closeSubpath();
    painter.setPen(ink::Line(QColor(0x17, 0x3c, 0x7c)));
    painter.setBrush(
        ink::Gradient(body.boundingRect(), QColor(0x5c, 0x93, 0xe6), QColor(0x22, 0x55, 0xb0)));
    painter.drawPath(body);

    const QRectF shutter(4.5, 1.5, 7.0, 5.0);
    painter.setPen(ink::Line(QColor(0x5e, 0x68, 0x74)));
    painter.setBrush(ink::Gradient(shutter, QColor(0xf2, 0xf4, 0xf6), QColor(0xaa, 0xb2, 0xbc)));
    painter.drawRect(shutter);
    // The slot has no outline, so it keeps its exact size of 2 x 3 units.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2c, 0x3a, 0x4c));
    painter.drawRect(QRectF(8.0, 3.0, 2.0, 3.0));

    // The label's lower edge lies on the body's at 14.5, so its lighter outline replaces the dark
    // one there.
    const QRectF label(3.5, 8.5, 9.0, 6.0);
    painter.setPen(ink::Line(QColor(0x8f, 0xa4, 0xc4)));
    painter.setBrush(Qt::white);
    painter.drawRect(label);
    painter.setPen(ink::Line(QColor(0x9c, 0xb8, 0xe8)));
    painter.drawLine(QPointF(5.5, 10.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(5.5, 12.5), QPointF(10.5, 12.5));
}

void DrawPrinter(QPainter& painter)
{
    // The feed sheet reaches down to 6.5 and the case starts at 5.5, so drawing the case
    // afterwards hides the sheet's lower end.
    QPainterPath paperIn;
    paperIn.addRect(QRectF(4.5, 1.5, 7.0, 5.0));
    ink::FillPaper(painter, paperIn);

    const QColor case_(0xb8, 0xc0, 0xca);
    QPainterPath body;
    body.addRoundedRect(QRectF(1.5, 5.5, 13.0, 6.0), 1.5, 1.5);
    painter.setPen(ink::Line(QColor(0x55, 0x5d, 0x68)));
    painter.setBrush(ink::Gradient(body.boundingRect(), case_.lighter(120), case_.darker(125)));
    painter.drawPath(body);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x55, 0xd0, 0x3a));
    painter.drawRect(QRectF(11.0, 7.0, 2.0, 1.0));

    // This sheet is drawn after the case and overlaps it from 9.5 to 11.5, so it seems to come out
    // at the front.
    QPainterPath paperOut;
    paperOut.addRect(QRectF(4.5, 9.5, 7.0, 5.0));
    ink::FillPaper(painter, paperOut);
    painter.setPen(ink::Line(QColor(0x8a, 0x98, 0xaa)));
    painter.drawLine(QPointF(6.5, 11.5), QPointF(9.5, 11.5));
    painter.drawLine(QPointF(6.5, 13.0), QPointF(9.5, 13.0));
}

} // namespace vorn
