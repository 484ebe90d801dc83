/*
 * The nine-colour constructor and the setColor calls without a group fill the Active, Inactive and
 * Disabled groups alike, so the Disabled overrides have to come last or they would be overwritten.
 */
#include "platform/ui/DarkPalette.h"

#include <QColor>

namespace vorn {

QPalette DarkPalette()
{
    const QColor window(53, 53, 53);
    const QColor base(42, 42, 42);
    const QColor text(Qt::white);
    const QColor disabledText(127, 127, 127);
    const QColor blue(42, 130, 218);
    // The arguments run window text, button, light, dark, mid, text, bright text, base, window.
    // The bright text given here is replaced by red below.
    QPalette p(text, window, window.lighter(150), QColor(35, 35, 35), QColor(44, 44, 44), text,
               text, base, window);
    p.setColor(QPalette::Shadow, QColor(20, 20, 20));
    p.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, blue);
    p.setColor(QPalette::LinkVisited, blue.lighter(130));
    p.setColor(QPalette::Highlight, blue);
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::PlaceholderText, disabledText);
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    return p;
}

} // namespace vorn
