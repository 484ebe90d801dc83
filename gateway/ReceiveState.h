#pragma once

#include "gateway/Routing.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace vorn {

// What the receive loop keeps from line to line: the current and the previous line and the reply
// context, all of which survive reconnections. Take does the loop's own part for each line read:
// the repeat test, the route, and the context changes the loop makes itself (an echo sets the
// context, "2010 NAME" empties its command). The handlers the route leads to may change the
// context further.
class TReceiveState
{
public:
    // The route of a new line, or none when the line repeats the one before it byte for byte on
    // the same connection (the first line read is compared with the empty start). A line of a
    // later connection never repeats the last of an earlier one: the new login's reply may well
    // be the very line the old connection ended on.
    std::optional<Route> Take(const QByteArray& line, std::uint64_t connection,
                              TDialect dialect = TDialect::Classic);
    // A command line has left for a server that does not echo: it becomes the reply context, as
    // its echo would, and the next line is never a repeat of the one before the command (two
    // users in a row can get the same reply word for word).
    void CommandSent(const QByteArray& line);

    const QByteArray& Current() const { return current_; }
    const QByteArray& Previous() const { return previous_; }
    TReplyContext& Context() { return context_; }
    const TReplyContext& Context() const { return context_; }

private:
    QByteArray current_;
    QByteArray previous_;
    std::optional<std::uint64_t> connection_; // of the current line; none before the first
    bool commandSent_ = false;                // since the current line
    TReplyContext context_;
};

} // namespace vorn
