/*
 * Splits a text's length into the part a window shows and the rest, and words the mark for that
 * rest.
 */
#include "conversations/ShownText.h"

#include <algorithm>

namespace vorn {

TShownText ShownText(QByteArrayView text, qsizetype limit)
{
    const qsizetype shown = std::min(text.size(), limit);
    return {shown, text.size() - shown};
}

QString TextCutMark(qsizetype cut)
{
    if (cut <= 0)
        return {};
    return QStringLiteral(" [text cut: %1 more characters go to the history log]").arg(cut);
}

} // namespace vorn
