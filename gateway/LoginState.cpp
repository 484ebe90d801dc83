/*
 * Maps each login state to its lowercase word; None and values outside the enum give an empty
 * array.
 */
#include "gateway/LoginState.h"

namespace vorn {

QByteArray LoginStateText(LoginState s)
{
    // Without a default label, compilers can warn about a state not handled.
    switch (s) {
    case LoginState::None:
        return {};
    case LoginState::Connecting:
        return QByteArrayLiteral("connecting");
    case LoginState::Offline:
        return QByteArrayLiteral("offline");
    case LoginState::Online:
        return QByteArrayLiteral("online");
    case LoginState::Away:
        return QByteArrayLiteral("away");
    case LoginState::Dnd:
        return QByteArrayLiteral("dnd");
    }
    return {};
}

} // namespace vorn
