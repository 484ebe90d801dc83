/*
 * Shifts each line into the receive state, drops repeats and routes the rest.
 */
#include "gateway/ReceiveState.h"

#include <utility>

namespace vorn {

std::optional<Route> TReceiveState::Take(const QByteArray& line, std::uint64_t connection)
{
    // A repeat shifts too, so Previous then equals Current. The flood handling queues Previous
    // again, so the shift has to come before any return.
    previous_ = std::exchange(current_, line);
    const bool repeat = current_ == previous_ && (!connection_ || *connection_ == connection);
    connection_ = connection;
    if (repeat)
        return std::nullopt;
    // Routed on the context that earlier lines left; the line's own change to it follows.
    const Route route = RouteLine(current_, context_.command);
    if (route == Route::Echo)
        context_ = ContextFromEcho(current_);
    else if (route == Route::LoginComplete)
        context_.command.clear();
    return route;
}

} // namespace vorn
