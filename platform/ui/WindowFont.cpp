/*
 * Builds the windows' font and, on first use, registers its substitutes with Qt.
 */
#include "platform/ui/WindowFont.h"

#include <QStringList>

namespace vorn {

QFont WindowFont()
{
    // The variable exists for its initialiser, which runs once however often the function is
    // called.
    static const bool registered = [] {
        QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                                   {QStringLiteral("DejaVu Sans Condensed"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                    QStringLiteral("Nimbus Sans")});
        return true;
    }();
    Q_UNUSED(registered);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    return f;
}

} // namespace vorn
