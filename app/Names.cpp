/*
 * Folds a user name to a common form and wraps it, so that one user's chat and statistics windows
 * get different names.
 */
#include "app/Names.h"

#include "config/WireText.h"

namespace vorn {

QByteArray NormalizedName(const QByteArray& name)
{
    // Works on a copy. "[ABC]Bob" becomes "_abc_bob", and its chat window "__abc_bobChatForm".
    QByteArray out = name;
    for (char& c : out) {
        switch (c) {
        case '[':
        case ']':
        case '(':
        case ')':
        case '-':
        case '.':
        case '#':
        case '@':
            c = '_';
            break;
        default:
            break;
        }
    }
    return WireLowerBytes(out);
}

QByteArray ChatWindowName(const QByteArray& name)
{
    return '_' + NormalizedName(name) + "ChatForm";
}

QByteArray StatsWindowName(const QByteArray& name)
{
    return '_' + NormalizedName(name) + "StatsForm";
}

} // namespace vorn
