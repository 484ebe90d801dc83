/*
 * Measures the contrast between two colours and, where it is too low for text, shifts the text's
 * lightness until it reaches kReadableContrast. Each candidate is tested as the rounded 8-bit
 * colour that would be shown. Separately, an event filter keeps a widget's palette derived from
 * the one it inherits, so its own roles follow a theme change.
 */
#include "platform/ui/ShownColour.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

namespace vorn {
namespace {

double Linear(int channel)
{
    const double c = channel / 255.0;
    // Undoes the sRGB curve: channels up to 10 (10 / 255 = 0.039) fall on its straight part, 11
    // and above on the power part.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Hue in [0, 6), saturation and lightness in [0, 1], to 8-bit channels.
QColor FromHsl(double hue, double saturation, double lightness, int alpha)
{
    const double chroma = (1.0 - std::abs(2.0 * lightness - 1.0)) * saturation;
    const double x = chroma * (1.0 - std::abs(std::fmod(hue, 2.0) - 1.0));
    const double m = lightness - chroma / 2.0;
    std::array<double, 3> rgb{};
    // Each whole step of hue is a sixth of the circle. Pure green has hue 2, so x is 0 and case 2
    // gives (0, chroma, 0).
    switch (static_cast<int>(hue)) {
    case 0:
        rgb = {chroma, x, 0};
        break;
    case 1:
        rgb = {x, chroma, 0};
        break;
    case 2:
        rgb = {0, chroma, x};
        break;
    case 3:
        rgb = {0, x, chroma};
        break;
    case 4:
        rgb = {x, 0, chroma};
        break;
    default:
        rgb = {chroma, 0, x};
        break;
    }
    const auto channel = [m](double c) {
        return std::clamp(static_cast<int>(std::lround((c + m) * 255.0)), 0, 255);
    };
    return QColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), alpha);
}

class TPaletteFollower : public QObject
{
public:
    TPaletteFollower(QWidget& widget, std::function<void(QPalette&)> derive,
                     std::function<void()> changed)
        : QObject(&widget), widget_(widget), derive_(std::move(derive)),
          changed_(std::move(changed))
    {
        Apply();
        // Installed after the first Apply, so that pass does not reach the filter and does not
        // call changed_.
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The palette set here comes back as a change of its own, and is already derived.
        if (watched == &widget_ && event->type() == QEvent::PaletteChange && !applying_) {
            Apply();
            if (changed_)
                changed_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Apply()
    {
        applying_ = true;
        // Starts from the inherited palette, not the widget's own, so derive_ never works on its
        // earlier result.
        QPalette p = InheritedPalette(widget_);
        derive_(p);
        widget_.setPalette(p);
        applying_ = false;
    }

    QWidget& widget_;
    std::function<void(QPalette&)> derive_;
    std::function<void()> changed_;
    bool applying_ = false;
};

} // namespace

double RelativeLuminance(const QColor& colour)
{
    // Alpha plays no part in the luminance.
    const QColor c = colour.toRgb();
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ShownColour(const QColor& colour, const QColor& ground)
{
    if (ContrastRatio(colour, ground) >= kReadableContrast)
        return colour;
    const QColor c = colour.toRgb();
    const int high = std::max({c.red(), c.green(), c.blue()});
    const int low = std::min({c.red(), c.green(), c.blue()});
    const double lightness = (high + low) / 510.0;
    const double chroma = (high - low) / 255.0;
    // The divisor is 0 only for black and white, whose chroma is 0 too. Navy (0, 0, 128) has
    // lightness 0.251 and chroma 0.502, hence saturation 1.
    const double saturation =
        chroma == 0.0 ? 0.0 : chroma / (1.0 - std::abs(2.0 * lightness - 1.0));
    double hue = 0.0;
    if (chroma > 0.0) {
        const double r = c.red() / 255.0;
        const double g = c.green() / 255.0;
        const double b = c.blue() / 255.0;
        const double top = high / 255.0;
        // The equality is exact, since top comes from the same division as its channel. Adding 6
        // keeps hues between magenta and red positive.
        if (top == r)
            hue = std::fmod((g - b) / chroma + 6.0, 6.0);
        else if (top == g)
            hue = (b - r) / chroma + 2.0;
        else
            hue = (r - g) / chroma + 4.0;
    }
    // Towards white or black, whichever stands out more from the ground. The luminance grows
    // with the lightness, and so does the contrast on the side moved to: the least change that
    // is readable is found by halving, on the 8-bit colour that is shown.
    const bool lighter = ContrastRatio(Qt::white, ground) >= ContrastRatio(Qt::black, ground);
    // far always holds a readable lightness and near an unreadable one, so far is the one
    // returned.
    double near = lightness;
    double far = lighter ? 1.0 : 0.0;
    // Navy on black starts between 0.251 and 1: the middle, 0.625, gives (64, 64, 255) with a
    // contrast of about 3.4, so near moves up to it.
    for (int step = 0; step < 24; ++step) {
        const double middle = (near + far) / 2.0;
        if (ContrastRatio(FromHsl(hue, saturation, middle, c.alpha()), ground) >= kReadableContrast)
            far = middle;
        else
            near = middle;
    }
    return FromHsl(hue, saturation, far, c.alpha());
}

QColor ShownColour(const QColor& colour, const QPalette& palette, QPalette::ColorRole ground)
{
    return ShownColour(colour, palette.color(ground));
}

QPalette InheritedPalette(const QWidget& widget)
{
    // A window takes the application's palette even when it has a parent, as a dialog may.
    if (!widget.isWindow() && widget.parentWidget() != nullptr)
        return widget.parentWidget()->palette();
    return QApplication::palette(&widget);
}

} // namespace vorn

namespace vorn {

void FollowPalette(QWidget& widget, std::function<void(QPalette&)> derive,
                   std::function<void()> changed)
{
    // The widget owns the follower as its QObject parent, so both end together.
    new TPaletteFollower(widget, std::move(derive), std::move(changed));
}

} // namespace vorn
