/*
 * Turns one argument into the text an Exec line holds, in three passes whose order matters:
 * percent signs, then quoting, then the escapes of a string value.
 */
#include "formats/DesktopEntry.h"

#include <algorithm>

namespace vorn {

QString DesktopExecArgument(const QString& argument)
{
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    static const QString kEscapedInQuotes = QStringLiteral("\"`$\\");

    QString fieldCodes = argument;
    // A percent sign is not among the reserved characters, so 50% becomes 50%% without quotes.
    fieldCodes.replace(QLatin1Char('%'), QStringLiteral("%%"));

    QString quoted;
    const bool needsQuotes = std::any_of(fieldCodes.cbegin(), fieldCodes.cend(),
                                         [](QChar c) { return kReserved.contains(c); });
    if (needsQuotes) {
        quoted += QLatin1Char('"');
        for (const QChar c : fieldCodes) {
            if (kEscapedInQuotes.contains(c))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
    } else {
        quoted = fieldCodes;
    }

    // Running last, this also doubles the backslashes that quoting added: a$b is first quoted as
    // "a\$b" and ends up as "a\\$b".
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

} // namespace vorn
