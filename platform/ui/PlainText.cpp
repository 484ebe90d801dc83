/*
 * Builds copies of arbitrary text that show as their literal characters in tool tips, window
 * titles and other places that would read markup into them.
 */
#include "platform/ui/PlainText.h"

namespace vorn {

QString PlainTextToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString escaped = text.toHtmlEscaped();
    // Comes after the escaping, which would otherwise turn these line-break tags into visible
    // text.
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p style='white-space:pre'>") + escaped + QStringLiteral("</p>");
}

QString PlainWindowTitle(const QString& text)
{
    QString escaped = text;
    escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return escaped;
}

QString UnguessableText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        out += c;
        if (c == QLatin1Char('<') || c == QLatin1Char('&'))
            out += QChar(kWordJoiner);
    }
    return out;
}

} // namespace vorn
