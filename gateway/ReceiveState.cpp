#include "gateway/ReceiveState.h"

#include <utility>

namespace vorn {

std::optional<Route> TReceiveState::Take(const QByteArray& line)
{
    previous_ = std::exchange(current_, line);
    if (current_ == previous_)
        return std::nullopt;
    const Route route = RouteLine(current_, context_.command);
    if (route == Route::Echo)
        context_ = ContextFromEcho(current_);
    else if (route == Route::LoginComplete)
        context_.command.clear();
    return route;
}

} // namespace vorn
