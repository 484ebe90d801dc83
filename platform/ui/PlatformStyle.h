#pragma once

#include <QProxyStyle>

namespace vorn {

// The platform's own style with the toolbar's overflow chevrons drawn by the program. Qt's own
// chevron is a set of PNG files, and reading the first of them loads every image-format plugin
// of the system, a few milliseconds of every start spent on a glyph of eight pixels.
class TPlatformStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit TPlatformStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    // Password boxes show "*" for each character, as the program always has.
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// The chevron of an overflowing toolbar: two arrow heads pointing along it, right for a
// horizontal toolbar (left under a right-to-left layout) and down for a vertical one, drawn at
// any size in the palette's button text colour.
QIcon ToolbarExtensionIcon(Qt::Orientation toolbar, Qt::LayoutDirection direction);

} // namespace vorn
