/*
 * Draws the square presence signs, the round badges for the tray and two round signs with a white
 * mark. The presence colours come from one lookup by picture index, so a state looks alike as a
 * square sign and as a badge. Each sign is laid down as a filled ground first and its mark on top.
 * Painter state is not restored, so each step sets the pen and brush it needs.
 */
#include "images/ui/ImageDrawing.h"
#include "images/ui/ImageInk.h"
#include "images/ui/ImageList.h"

#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {

// The two ends of a vertical gradient and the outline around it.
struct Tone
{
    QColor top;
    QColor bottom;
    QColor edge;
};

// A state's two indexes, plain and tray, share a case. Offline, unknown and any index not listed
// fall to the grey default, so the lookup cannot fail.
Tone PresenceTone(int index)
{
    switch (index) {
    case kImgOnline:
    case kImgTrayOnline:
        return {{0x9b, 0xe8, 0x7c}, {0x2f, 0x9e, 0x1e}, {0x1f, 0x6e, 0x14}};
    case kImgAway:
    case kImgTrayAway:
        return {{0xff, 0xec, 0x8a}, {0xf0, 0xbe, 0x00}, {0xa8, 0x80, 0x00}};
    case kImgDnd:
    case kImgTrayDnd:
        return {{0xff, 0x8f, 0x85}, {0xd8, 0x22, 0x18}, {0x94, 0x14, 0x0e}};
    case kImgTrayConnecting:
        return {{0x7c, 0xb6, 0xff}, {0x1a, 0x56, 0xbe}, {0x12, 0x3f, 0x8e}};
    default:
        return {{0xdc, 0xdc, 0xdc}, {0x98, 0x98, 0x98}, {0x66, 0x66, 0x66}};
    }
}

void DrawRoundSign(QPainter& painter, const QColor& top, const QColor& bottom, const QColor& edge)
{
    const QRectF disc(1.5, 1.5, 13.0, 13.0);
    painter.setPen(ink::Line(edge));
    painter.setBrush(ink::Gradient(disc, top, bottom));
    painter.drawEllipse(disc);
}

void DrawQuestionMark(QPainter& painter)
{
    QPainterPath hook;
    // The first curve arches from left to right, the second bends back to the middle and down to
    // (8.0, 9.4), above the dot.
    hook.moveTo(6.0, 6.4);
    hook.cubicTo(6.0, 4.3, 10.0, 4.3, 10.0, 6.4);
    hook.cubicTo(10.0, 7.9, 8.0, 7.8, 8.0, 9.4);
    painter.setBrush(Qt::NoBrush);
    // A wider translucent stroke, 0.4 lower, goes under the white one as a shadow and keeps the
    // mark readable on light grey.
    painter.setPen(ink::Line(QColor(0x4a, 0x4a, 0x4a, 110), 2.6));
    painter.drawPath(hook.translated(0.0, 0.4));
    painter.setPen(ink::Line(Qt::white, 1.6));
    painter.drawPath(hook);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(8.0, 11.3), 1.0, 1.0);
}

} // namespace

void DrawPresence(QPainter& painter, int index)
{
    const Tone tone = PresenceTone(index);
    const QRectF square(2.5, 2.5, 11.0, 11.0);
    painter.setPen(ink::Line(tone.edge));
    painter.setBrush(ink::Gradient(square, tone.top, tone.bottom));
    painter.drawRoundedRect(square, 2.5, 2.5);

    // A soft gloss on the upper half keeps the flat colour from looking dull.
    painter.setPen(Qt::NoPen);
    // The gloss is inset by one unit from the square and fades from alpha 150 to 20 between y 3.5
    // and 8.0.
    painter.setBrush(ink::Gradient(QRectF(3.5, 3.5, 9.0, 4.5), QColor(255, 255, 255, 150),
                                   QColor(255, 255, 255, 20)));
    painter.drawRoundedRect(QRectF(3.5, 3.5, 9.0, 4.5), 1.5, 1.5);

    // Unknown and offline have the same grey tone, so the question mark is what tells them apart.
    if (index == kImgUnknown)
        DrawQuestionMark(painter);
}

void DrawPresenceBadge(QPainter& painter, const QRectF& disc, int index)
{
    const Tone tone = PresenceTone(index);
    painter.setPen(ink::Line(tone.edge));
    painter.setBrush(ink::Gradient(disc, tone.top, tone.bottom));
    painter.drawEllipse(disc);

    // The marks tell the states apart where the colours alone would not (a small icon, a
    // colour-blind eye): a tick, clock hands, a bar, a cross, three dots.
    const QPointF c = disc.center();
    // The marks are given in fractions of the radius, so they scale with the disc. A disc 8 wide
    // gives r = 4, and the tick's first point lies 2.0 left of the centre and 0.2 below it.
    const qreal r = disc.width() / 2.0;
    // White would hardly show on the yellow ground, so the away mark is dark.
    const QColor mark = index == kImgTrayAway ? QColor(0x6a, 0x50, 0x00) : QColor(Qt::white);
    painter.setBrush(Qt::NoBrush);
    switch (index) {
    case kImgTrayOnline: {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-0.5 * r, 0.05 * r));
        tick.lineTo(c + QPointF(-0.12 * r, 0.42 * r));
        tick.lineTo(c + QPointF(0.5 * r, -0.38 * r));
        painter.setPen(ink::Line(mark, 0.34 * r));
        painter.drawPath(tick);
        break;
    }
    case kImgTrayAway:
        painter.setPen(ink::Line(mark, 0.26 * r));
        // One hand points up and a shorter one to the right, as at three o'clock.
        painter.drawLine(c, c + QPointF(0.0, -0.58 * r));
        painter.drawLine(c, c + QPointF(0.46 * r, 0.0));
        break;
    case kImgTrayDnd:
        painter.setPen(ink::Line(mark, 0.4 * r));
        painter.drawLine(c + QPointF(-0.5 * r, 0.0), c + QPointF(0.5 * r, 0.0));
        break;
    case kImgTrayOffline:
        painter.setPen(ink::Line(mark, 0.28 * r));
        painter.drawLine(c + QPointF(-0.38 * r, -0.38 * r), c + QPointF(0.38 * r, 0.38 * r));
        painter.drawLine(c + QPointF(0.38 * r, -0.38 * r), c + QPointF(-0.38 * r, 0.38 * r));
        break;
    case kImgTrayConnecting:
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        // With r = 4 the dots have radius 0.68 and centres 2 apart, which leaves 0.64 between
        // them.
        for (const qreal dx : {-0.5, 0.0, 0.5})
            painter.drawEllipse(c + QPointF(dx * r, 0.0), 0.17 * r, 0.17 * r);
        break;
    // Other indexes get the coloured disc without a mark.
    default:
        break;
    }
}

void DrawInformation(QPainter& painter)
{
    // These are the same colours as the connecting tone, but written out separately, so changing
    // one does not change the other.
    DrawRoundSign(painter, QColor(0x7c, 0xb6, 0xff), QColor(0x1a, 0x56, 0xbe),
                  QColor(0x12, 0x3f, 0x8e));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(8.0, 4.9), 1.25, 1.25);
    QPainterPath stem;
    // One closed outline makes the stem, two units wide, with a short serif at the top left and a
    // foot from 6 to 10. With the pen off, nothing is added to that width.
    stem.moveTo(6.2, 7.0);
    stem.lineTo(9.0, 7.0);
    stem.lineTo(9.0, 11.0);
    stem.lineTo(10.0, 11.0);
    stem.lineTo(10.0, 12.0);
    stem.lineTo(6.0, 12.0);
    stem.lineTo(6.0, 11.0);
    stem.lineTo(7.0, 11.0);
    stem.lineTo(7.0, 8.0);
    stem.lineTo(6.2, 8.0);
    stem.closeSubpath();
    painter.drawPath(stem);
}

void DrawIgnore(QPainter& painter)
{
    DrawRoundSign(painter, QColor(0xff, 0xc0, 0x60), QColor(0xee, 0x70, 0x00),
                  QColor(0xa8, 0x4c, 0x00));
    // The round caps add one unit to each arm, which then ends about 4.5 from the centre, well
    // inside the disc's radius of 6.5.
    painter.setPen(ink::Line(Qt::white, 2.0));
    painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
}

} // namespace vorn
