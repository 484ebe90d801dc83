#include "platform/NameOrder.h"

#include "platform/CodePage.h"

#include <QCollator>

namespace vorn {

int CompareNames(const QByteArray& a, const QByteArray& b)
{
    thread_local QCollator collator = [] {
        // The C locale would compare code points ("Bob" before "alice"); the desktop sorts words.
        const QLocale system;
        QCollator c{system.language() == QLocale::C ? QLocale(QLocale::English) : system};
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    const int byLocale = collator.compare(toDisplay(a), toDisplay(b));
    if (byLocale != 0)
        return byLocale;
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace vorn
