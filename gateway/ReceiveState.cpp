/*
 * Takes lines one at a time: each shifts the current line into the previous, is tested as a
 * repeat, then routed using the context an earlier echo or CommandSent left.
 */
#include "gateway/ReceiveState.h"

#include <utility>

namespace vorn {

std::optional<Route> TReceiveState::Take(const QByteArray& line, std::uint64_t connection,
                                         TDialect dialect)
{
    previous_ = std::exchange(current_, line);
    // Cleared by whichever line comes next, so one command exempts a single line from the repeat
    // test.
    const bool afterCommand = std::exchange(commandSent_, false);
    const bool repeat =
        current_ == previous_ && (!connection_ || *connection_ == connection) && !afterCommand;
    connection_ = connection;
    if (repeat)
        return std::nullopt;
    const Route route = RouteLine(current_, context_.command, dialect);
    if (route == Route::Echo)
        context_ = ContextFromEcho(current_);
    else if (route == Route::LoginComplete)
        context_.command.clear();
    return route;
}

void TReceiveState::CommandSent(const QByteArray& line)
{
    context_ = ContextFromEcho(line);
    commandSent_ = true;
}

} // namespace vorn
