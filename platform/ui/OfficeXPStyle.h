#pragma once

#include <QProxyStyle>

namespace vorn {

// The flat Office XP look for toolbars and menus: menus on an off-white ground with a grey icon
// column, the selected item and the hovered toolbar button in light blue with a dark blue
// border, light grey toolbars. Everything else is drawn by the base style unchanged, so that
// only toolbars and menus change with the theme.
class TOfficeXPStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit TOfficeXPStyle(QStyle* base); // takes ownership of base

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
};

} // namespace vorn
