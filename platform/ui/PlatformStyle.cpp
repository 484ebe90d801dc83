/*
 * Draws the toolbar overflow chevron as a vector icon and sets the password character, leaving
 * other icons and hints to the base style. standardIcon settles the orientation and layout
 * direction, and ToolbarExtensionIcon wraps them in an icon engine that paints on demand. The
 * engine's pixmap goes through its paint, so both ways of showing the icon look the same.
 */
#include "platform/ui/PlatformStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Holds no image and no colour: the ink is read from the application palette at each paint, so a
// palette change shows at the next one.
class TChevronIconEngine : public QIconEngine
{
public:
    TChevronIconEngine(Qt::Orientation toolbar, Qt::LayoutDirection direction)
        : toolbar_(toolbar), direction_(direction)
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The glyph is square and centred: a 24 by 16 rectangle gives side 16, moved 4 to the
        // right. An empty rectangle must stop here, as the pen width below is divided by side.
        const qreal side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        const QPalette palette = QApplication::palette();
        QColor ink = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                   QPalette::ButtonText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2.0,
                           rect.y() + (rect.height() - side) / 2.0);
        // Drawn pointing right on a unit square, then turned to the toolbar's direction.
        painter->translate(side / 2.0, side / 2.0);
        // Painter transforms act on the points in reverse order of the calls: the unit square is
        // centred on the origin, scaled, turned, then moved into place. A vertical toolbar points
        // down in either layout direction.
        if (toolbar_ == Qt::Vertical)
            painter->rotate(90);
        else if (direction_ == Qt::RightToLeft)
            painter->rotate(180);
        painter->scale(side, side);
        painter->translate(-0.5, -0.5);
        QPainterPath heads;
        for (const qreal x : {0.12, 0.52}) {
            heads.moveTo(x, 0.18);
            heads.lineTo(x + 0.3, 0.5);
            heads.lineTo(x, 0.82);
        }
        // The scale multiplies the pen too, so its width is divided by side first. Side 16 gives 2
        // pixels, side 8 gives 1, and smaller sides stay at 1.
        QPen pen(ink, std::max(1.0, side / 8.0) / side);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(heads);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap image(size);
        // A new pixmap's contents are undefined until filled.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::max(0, std::min(size.width(), size.height()));
        return {side, side};
    }

    QIconEngine* clone() const override { return new TChevronIconEngine(toolbar_, direction_); }
    QString key() const override { return QStringLiteral("vorn_chevron"); }
    bool isNull() override { return false; }

private:
    Qt::Orientation toolbar_;
    Qt::LayoutDirection direction_;
};

} // namespace

TPlatformStyle::TPlatformStyle(QStyle* base) : QProxyStyle(base) {}

QIcon TPlatformStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                   const QWidget* widget) const
{
    // The option describes the element being drawn, so its direction comes before the widget's;
    // the application's serves when neither is given.
    const Qt::LayoutDirection direction = option != nullptr   ? option->direction
                                          : widget != nullptr ? widget->layoutDirection()
                                                              : QGuiApplication::layoutDirection();
    if (icon == SP_ToolBarHorizontalExtensionButton)
        return ToolbarExtensionIcon(Qt::Horizontal, direction);
    if (icon == SP_ToolBarVerticalExtensionButton)
        return ToolbarExtensionIcon(Qt::Vertical, direction);
    return QProxyStyle::standardIcon(icon, option, widget);
}

int TPlatformStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon ToolbarExtensionIcon(Qt::Orientation toolbar, Qt::LayoutDirection direction)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TChevronIconEngine(toolbar, direction));
}

} // namespace vorn
