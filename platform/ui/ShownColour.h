#pragma once

#include <QColor>
#include <QPalette>
#include <functional>

class QWidget;

namespace vorn {

// The least contrast between text and its ground that keeps normal text readable (WCAG 2, AA).
inline constexpr double kReadableContrast = 4.5;

// WCAG 2 relative luminance of an sRGB colour: 0 for black, 1 for white.
double RelativeLuminance(const QColor& colour);
// (lighter + 0.05) / (darker + 0.05), from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The colour text of `colour` is shown in on `ground`: the colour itself when it is readable
// there, else the same hue and saturation lighter (on a dark ground) or darker (on a light one),
// only as far as needed for kReadableContrast. That is always reachable: white or black has at
// least 4.58 against any ground. Only the shown colour changes; what is stored keeps its own.
QColor ShownColour(const QColor& colour, const QColor& ground);
QColor ShownColour(const QColor& colour, const QPalette& palette,
                   QPalette::ColorRole ground = QPalette::Base);

// The palette a widget would have without settings of its own: its parent's, or for a window the
// application's.
QPalette InheritedPalette(const QWidget& widget);

// Gives the widget the palette it inherits as `derive` changes it, now and again at every change
// of the inherited one (the desktop switched its theme), then calls `changed`: roles a widget sets
// itself would otherwise keep the old theme's colours beside the new theme's.
void FollowPalette(QWidget& widget, std::function<void(QPalette&)> derive,
                   std::function<void()> changed = {});

} // namespace vorn
