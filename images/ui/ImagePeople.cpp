/*
 * Draws head-and-shoulders figures and, for some pictures, a badge in front of them. Shapes are
 * painted from back to front, and before a front shape is painted CutGap erases what lies under
 * and just around it. That order matters, since cutting after painting would erase the shape
 * itself. The erasing leaves transparency, so it needs a target with an alpha channel, such as the
 * image the icon engine renders into.
 */
#include "images/ui/ImageDrawing.h"
#include "images/ui/ImageInk.h"
#include "images/ui/ImageList.h"

#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {

// The two outlines are kept apart because they get different colours, and joined just for cutting
// the gap.
struct Person
{
    QPainterPath body;
    QPainterPath head;
};

// A head-and-shoulders figure; (x, y) is the middle of the shoulders' top, s its scale.
Person PersonAt(qreal x, qreal y, qreal s)
{
    Person person;
    person.body.moveTo(x - 4.5 * s, y + 5.0 * s);
    person.body.lineTo(x - 4.5 * s, y + 2.6 * s);
    person.body.cubicTo(x - 4.5 * s, y + 0.6 * s, x - 2.6 * s, y, x, y);
    person.body.cubicTo(x + 2.6 * s, y, x + 4.5 * s, y + 0.6 * s, x + 4.5 * s, y + 2.6 * s);
    person.body.lineTo(x + 4.5 * s, y + 5.0 * s);
    person.body.closeSubpath();
    // The head ends 0.1 * s above the shoulders. At (6.0, 10.5) with scale 1 it spans y 5.2 to
    // 10.4, and the body 10.5 to 15.5.
    person.head.addEllipse(QPointF(x, y - 2.7 * s), 2.6 * s, 2.6 * s);
    return person;
}

// Clears a thin gap around a shape about to be drawn over others, so that overlapping
// figures stay apart at 16 px.
void CutGap(QPainter& painter, const QPainterPath& shape)
{
    painter.save();
    // This mode removes what is there in proportion to the alpha drawn, so black serves here as
    // full opacity, not as a colour. Without the restore below, later drawing would erase too.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // Half of the pen, 1.2 units, falls outside the shape. The shape's own one-unit edge takes
    // back 0.5, which leaves a gap of about 0.7.
    painter.setPen(ink::Line(Qt::black, 2.4));
    painter.setBrush(Qt::black);
    painter.drawPath(shape);
    painter.restore();
}

void DrawPerson(QPainter& painter, const Person& person, const QColor& shirt,
                const QColor& skin = ink::kSkin)
{
    ink::Fill(painter, person.body, shirt);
    // The normal skin has a fixed brown edge; another skin, such as the grey one, gets an edge
    // derived from its own colour.
    painter.setPen(ink::Line(skin == ink::kSkin ? QColor(0x9a, 0x64, 0x32) : ink::EdgeOf(skin)));
    painter.setBrush(ink::Shaded(person.head.boundingRect(), skin));
    painter.drawPath(person.head);
}

const QColor kBackShirt{0x4f, 0x93, 0xdc};
const QColor kFrontShirt{0x3d, 0xa8, 0x2c};

const QColor kGreyBackShirt{0xa4, 0xaa, 0xb2};
const QColor kGreyFrontShirt{0x8c, 0x92, 0x99};
const QColor kGreySkin{0xd6, 0xd6, 0xd6};

} // namespace

void DrawUsers(QPainter& painter)
{
    DrawPerson(painter, PersonAt(10.6, 6.5, 0.85), kBackShirt);
    const Person front = PersonAt(6.0, 10.5, 1.0);
    CutGap(painter, front.body.united(front.head));
    DrawPerson(painter, front, kFrontShirt);
}

void DrawProgram(QPainter& painter)
{
    DrawPerson(painter, PersonAt(10.6, 5.2, 0.72), kBackShirt);
    const Person front = PersonAt(6.0, 7.0, 0.85);
    CutGap(painter, front.body.united(front.head));
    DrawPerson(painter, front, kFrontShirt);

    const QRectF badge(1.5, 10.5, 13.0, 5.0);
    QPainterPath plate;
    plate.addRoundedRect(badge, 2.0, 2.0);
    // The plate starts at y 10.5, so the figures are erased from about 9.3 downwards.
    CutGap(painter, plate);
    painter.setPen(ink::Edge(ink::kBlue));
    painter.setBrush(ink::Gradient(badge, QColor(0x7d, 0xb4, 0xff), QColor(0x1d, 0x58, 0xc0)));
    painter.drawPath(plate);
    painter.setPen(ink::Line(QColor(255, 255, 255, 150)));
    painter.drawLine(QPointF(3.5, 11.5), QPointF(12.5, 11.5));
}

void DrawTrayPresence(QPainter& painter, int index)
{
    // Offline, the people fade to grey: the picture says "not there" before the sign is read.
    const bool grey = index == kImgTrayOffline;
    DrawPerson(painter, PersonAt(10.2, 5.4, 0.8), grey ? kGreyBackShirt : kBackShirt,
               grey ? kGreySkin : ink::kSkin);
    const Person front = PersonAt(5.6, 8.8, 0.95);
    CutGap(painter, front.body.united(front.head));
    DrawPerson(painter, front, grey ? kGreyFrontShirt : kFrontShirt, grey ? kGreySkin : ink::kSkin);

    const QRectF disc(7.5, 7.5, 8.0, 8.0);
    QPainterPath badge;
    badge.addEllipse(disc);
    CutGap(painter, badge);
    DrawPresenceBadge(painter, disc, index);
}

} // namespace vorn
