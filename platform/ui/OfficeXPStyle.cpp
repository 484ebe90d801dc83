/*
 * Draws menus and toolbars with fixed light colours and passes other elements on to the base
 * style. Qt calls sizeFromContents and pixelMetric to lay a menu out, then drawPrimitive for its
 * panel and frame and drawControl for its items. Both halves use the same width constants, so a
 * change to one of them moves the measured size and the drawing together. In the drawing methods a
 * case that paints the element returns, and one that declines it breaks out to the base call at
 * the end.
 */
#include "platform/ui/OfficeXPStyle.h"

#include "platform/ui/ShownColour.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QToolBar>

namespace vorn {
namespace {

// The grounds are fixed and do not follow the palette, which is why text colours taken from the
// palette go through ShownColour before they are drawn on them.
const QColor kMenuGround(0xfc, 0xfc, 0xf9);
const QColor kIconColumn(0xe3, 0xe1, 0xda);
const QColor kMenuBorder(0x86, 0x84, 0x7c);
const QColor kSeparator(0xc5, 0xc2, 0xb8);
const QColor kHotFill(0xc1, 0xd2, 0xee);
const QColor kHotBorder(0x31, 0x6a, 0xc5);
const QColor kPressedFill(0x98, 0xb5, 0xe2);
const QColor kCheckedFill(0xe1, 0xe6, 0xee);
const QColor kDisabledText(0xa7, 0xa6, 0xaa);
const QColor kToolbarTop(0xf7, 0xf7, 0xf5);
const QColor kToolbarBottom(0xe6, 0xe5, 0xe0);
const QColor kGrip(0xa0, 0x9e, 0x96);

constexpr int kIconColumnWidth = 24; // a 16-pixel icon with 4 pixels either side
constexpr int kTextGap = 8;          // between the icon column and the text
constexpr int kRightArea = 22;       // room for the submenu arrow at the right
constexpr int kShortcutGap = 24;     // between an item's text and its shortcut
// The least height of an item; sizeFromContents goes above it for tall text.
constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 7;
constexpr int kMenuFrame = 1;

// A null widget gives false, since qobject_cast passes null through; such elements go to the base
// style.
bool IsMenu(const QWidget* w)
{
    return qobject_cast<const QMenu*>(w) != nullptr;
}

// Looks at the direct parent alone: a button inside another widget that sits on a toolbar does not
// count.
bool IsToolbarButton(const QWidget* w)
{
    return w != nullptr && qobject_cast<const QToolBar*>(w->parentWidget()) != nullptr;
}

// A filled rectangle with a one-pixel border just inside it.
void DrawBox(QPainter* p, const QRect& r, const QColor& fill, const QColor& border)
{
    p->fillRect(r, fill);
    p->setPen(border);
    p->setBrush(Qt::NoBrush);
    // A one-pixel pen outlines one pixel more than the rectangle's width and height, so both are
    // cut by one. A box 20 wide starting at 0 is outlined from pixel 0 to pixel 19.
    p->drawRect(r.adjusted(0, 0, -1, -1));
}

// The menu's ground: off-white with the icon column at the left edge of the item area.
void DrawMenuGround(QPainter* p, const QRect& menuRect, const QRect& area)
{
    p->fillRect(area, kMenuGround);
    // The column starts one frame pixel in, where the items start too, because the horizontal menu
    // margin is 0. Its place comes from the whole menu, and it is then cut to the area being
    // painted.
    const QRect column(menuRect.left() + kMenuFrame, menuRect.top(), kIconColumnWidth,
                       menuRect.height());
    p->fillRect(column.intersected(area), kIconColumn);
}

// Draws a dot for an item of an exclusive group and a tick for other checkable items. The painter
// is saved so that antialiasing does not reach the straight lines drawn later.
void DrawCheckMark(QPainter* p, const QRect& box, bool exclusive, const QColor& colour)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (exclusive) {
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
        // QRect::center() names a pixel, whose middle lies half a pixel further on. With centre 11
        // the dot runs from 8.5 to 14.5, around 11.5.
        p->drawEllipse(QRectF(box.center().x() - 2.5, box.center().y() - 2.5, 6, 6));
    } else {
        QPainterPath tick;
        const QPointF c = QRectF(box).center();
        tick.moveTo(c + QPointF(-3.5, 0));
        tick.lineTo(c + QPointF(-1, 2.5));
        tick.lineTo(c + QPointF(4, -3));
        p->setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(Qt::NoBrush);
        p->drawPath(tick);
    }
    p->restore();
}

void DrawSubmenuArrow(QPainter* p, const QRect& item, const QColor& colour)
{
    // The arrow covers 12 to 8 pixels left of the item's last pixel, within the 22 that the text
    // leaves free.
    const int x = item.right() - 12;
    const int y = item.center().y();
    const QPoint points[] = {{x, y - 4}, {x + 4, y}, {x, y + 4}};
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(colour);
    p->drawPolygon(points, 3);
    p->restore();
}

} // namespace

TOfficeXPStyle::TOfficeXPStyle(QStyle* base) : QProxyStyle(base) {}

// The menu and button cases ask which widget is drawn, so that a panel or button elsewhere keeps
// the base look. The toolbar handle and separator are taken over for whatever widget asks.
void TOfficeXPStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_PanelMenu:
        if (IsMenu(widget)) {
            DrawMenuGround(painter, option->rect, option->rect);
            return;
        }
        break;
    case PE_FrameMenu:
        if (IsMenu(widget)) {
            painter->setPen(kMenuBorder);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            return;
        }
        break;
    case PE_PanelButtonTool:
        if (IsToolbarButton(widget)) {
            const QStyle::State s = option->state;
            // A disabled button gets no box, even when it is checked.
            if (!(s & State_Enabled))
                return;
            // The order decides between states that hold together: pressed wins over checked, and
            // checked over hovered. A checked button under the mouse takes the pressed fill, so it
            // still reacts to hovering.
            if (s & State_Sunken)
                DrawBox(painter, option->rect, kPressedFill, kHotBorder);
            else if (s & State_On)
                DrawBox(painter, option->rect, (s & State_MouseOver) ? kPressedFill : kCheckedFill,
                        kHotBorder);
            else if (s & (State_MouseOver | State_Raised))
                DrawBox(painter, option->rect, kHotFill, kHotBorder);
            return;
        }
        break;
    case PE_IndicatorToolBarHandle: {
        const QRect r = option->rect;
        if (option->state & State_Horizontal) {
            const int x = r.center().x() - 1;
            // Dots of 2 by 2 pixels, one every 4, kept clear of both ends. For a handle 26 high
            // from 0, bottom() is 25 and y takes 4, 8, 12, 16 and 20.
            for (int y = r.top() + 4; y + 2 <= r.bottom() - 2; y += 4)
                painter->fillRect(x, y, 2, 2, kGrip);
        } else {
            const int y = r.center().y() - 1;
            for (int x = r.left() + 4; x + 2 <= r.right() - 2; x += 4)
                painter->fillRect(x, y, 2, 2, kGrip);
        }
        return;
    }
    case PE_IndicatorToolBarSeparator: {
        const QRect r = option->rect;
        painter->setPen(kSeparator);
        if (option->state & State_Horizontal)
            painter->drawLine(r.center().x(), r.top() + 3, r.center().x(), r.bottom() - 3);
        else
            painter->drawLine(r.left() + 3, r.center().y(), r.right() - 3, r.center().y());
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// A menu element whose option is not a QStyleOptionMenuItem, or whose widget is not a QMenu, falls
// through to the base style.
void TOfficeXPStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case CE_MenuEmptyArea:
        if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            mi != nullptr && IsMenu(widget)) {
            // The empty area may be just a part of the menu, so the icon column is placed by
            // menuRect; without a valid one the area itself stands in.
            DrawMenuGround(painter, mi->menuRect.isValid() ? mi->menuRect : mi->rect, mi->rect);
            return;
        }
        break;
    case CE_MenuItem:
        if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            mi != nullptr && IsMenu(widget)) {
            painter->save();
            const QRect r = mi->rect;
            const QRect column(r.left(), r.top(), kIconColumnWidth, r.height());
            painter->fillRect(r, kMenuGround);
            painter->fillRect(column, kIconColumn);
            if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
                painter->setPen(kSeparator);
                const int y = r.center().y();
                // The line leaves the icon column clear and starts at 23 + 8 = 31 pixels from the
                // item's left, one before the text's 32.
                painter->drawLine(column.right() + kTextGap, y, r.right(), y);
                painter->restore();
                return;
            }
            const bool enabled = mi->state & State_Enabled;
            // A disabled item can be the selected one, but is not highlighted.
            const bool selected = enabled && (mi->state & State_Selected);
            // The highlight spans the icon column as well, so it must be painted before the check
            // box, icon and text that lie on it.
            if (selected)
                DrawBox(painter, r.adjusted(1, 0, -1, 0), kHotFill, kHotBorder);

            // The palette's text on this look's own light ground: a dark theme's white made
            // dark enough to read there.
            const QColor text = enabled ? ShownColour(mi->palette.color(QPalette::WindowText),
                                                      selected ? kHotFill : kMenuGround)
                                        : kDisabledText;
            const bool checked = mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked;
            // From a column of 24 by 22 this leaves 20 by 20, two pixels around a 16-pixel icon.
            const QRect iconBox = column.adjusted(2, 1, -2, -1);
            if (checked && enabled)
                DrawBox(painter, iconBox, selected ? kPressedFill : kCheckedFill, kHotBorder);
            // An icon takes the place of the tick or dot; the checked state then shows in the box
            // behind it and in the icon's On variant.
            if (!mi->icon.isNull()) {
                const int size = proxy()->pixelMetric(PM_SmallIconSize, option, widget);
                const QIcon::Mode mode = !enabled   ? QIcon::Disabled
                                         : selected ? QIcon::Active
                                                    : QIcon::Normal;
                // The device pixel ratio is passed so that the icon is rendered at the screen's
                // real resolution, while the layout stays in logical pixels.
                const QPixmap pixmap =
                    mi->icon.pixmap(QSize(size, size), painter->device()->devicePixelRatio(), mode,
                                    checked ? QIcon::On : QIcon::Off);
                const QRect at(QPoint(0, 0), QSize(size, size));
                // Moves the square so that its centre pixel meets the column's. For 16 in a column
                // of 24 by 22 the shift is 11 - 7 = 4 across and 10 - 7 = 3 down.
                painter->drawPixmap(at.translated(column.center() - at.center()), pixmap);
            } else if (checked) {
                DrawCheckMark(painter, iconBox, mi->checkType == QStyleOptionMenuItem::Exclusive,
                              text);
            }

            QString label = mi->text;
            QString shortcut;
            // QMenu puts the shortcut after a tab: "Save\tCtrl+S" becomes the label "Save" and the
            // shortcut "Ctrl+S". Without a tab the whole text is the label.
            if (const qsizetype tab = label.indexOf(QLatin1Char('\t')); tab >= 0) {
                shortcut = label.mid(tab + 1);
                label.truncate(tab);
            }
            int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
            // Hiding drops the underline alone; the '&' is still taken as the mnemonic mark and
            // not drawn.
            if (!proxy()->styleHint(SH_UnderlineShortcut, mi, widget))
                flags |= Qt::TextHideMnemonic;
            // Label and shortcut share this rectangle, aligned to opposite sides; the width added
            // in sizeFromContents keeps them apart.
            const QRect textRect = r.adjusted(kIconColumnWidth + kTextGap, 0, -kRightArea, 0);
            painter->setFont(mi->font);
            painter->setPen(text);
            painter->drawText(textRect, flags | Qt::AlignLeft, label);
            if (!shortcut.isEmpty())
                painter->drawText(textRect, flags | Qt::AlignRight, shortcut);
            if (mi->menuItemType == QStyleOptionMenuItem::SubMenu)
                DrawSubmenuArrow(painter, r, text);
            painter->restore();
            return;
        }
        break;
    case CE_ToolButtonLabel:
        if (const auto* tb = qstyleoption_cast<const QStyleOptionToolButton*>(option);
            tb != nullptr && IsToolbarButton(widget)) {
            // Readable on the darkest ground a toolbar button gets here, the pressed one.
            QStyleOptionToolButton label = *tb;
            // The Disabled group is left out, so a disabled button keeps the palette's own greyed
            // text.
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
                label.palette.setColor(
                    g, QPalette::ButtonText,
                    ShownColour(tb->palette.color(g, QPalette::ButtonText), kPressedFill));
            // The base style still lays out icon, text and arrow; only the palette in the copied
            // option differs.
            QProxyStyle::drawControl(element, &label, painter, widget);
            return;
        }
        break;
    case CE_ToolBar: {
        // The shading runs from top to bottom for a vertical toolbar too.
        QLinearGradient ground(option->rect.topLeft(), option->rect.bottomLeft());
        ground.setColorAt(0, kToolbarTop);
        ground.setColorAt(1, kToolbarBottom);
        painter->fillRect(option->rect, ground);
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize TOfficeXPStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const
{
    if (type == CT_MenuItem && IsMenu(widget)) {
        if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            // Just a least width of 32; the menu's widest item sets the real one.
            if (mi->menuItemType == QStyleOptionMenuItem::Separator)
                return {kIconColumnWidth + kTextGap, kSeparatorHeight};
            // Contents of 60 by 16 give 24 + 8 + 60 + 22 = 114 wide, or 138 with a shortcut, and
            // 22 high. Contents 20 high give 26.
            int width = kIconColumnWidth + kTextGap + size.width() + kRightArea;
            if (mi->text.contains(QLatin1Char('\t')))
                width += kShortcutGap;
            return {width, qMax(size.height() + 6, kItemHeight)};
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

// These metrics have to agree with the drawing: the panel width is the one-pixel line of
// PE_FrameMenu and the column's offset in DrawMenuGround. A horizontal margin other than 0 would
// shift the items' icon column against the panel's.
int TOfficeXPStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuPanelWidth:
        return kMenuFrame;
    case PM_MenuHMargin:
        return 0;
    case PM_MenuVMargin:
        return 2;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

} // namespace vorn
