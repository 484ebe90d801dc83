#pragma once

#include "config/Dialect.h"

#include <QByteArray>

namespace vorn {

// What the receive loop does with a line, decided by the first row of its dialect's routing
// table that fits. In the classic dialect echo lines (beginning with "/") are taken out before
// the table; a PvPGN server never echoes.
enum class Route
{
    Echo,           // the gateway's echo of a command: becomes the reply context
    Whois,          // context "/whois" or "/w", an INFO or ERROR line
    Stats,          // context "/stats", an INFO or ERROR line
    Watch,          // PvPGN: a watched user came, went, or joined or left a game
    Whisper,        // "1004 WHISPER" or "1010 WHISPER"
    LoginComplete,  // "2010 NAME"
    Away,           // the away notice
    Dnd,            // the do-not-disturb notice
    Back,           // away or do-not-disturb switched off
    Flood,          // classic: "You have been disconnected for flooding."
    Refused,        // classic: contains "] refused"
    LoginIncorrect, // classic "Login incorrect"; PvPGN "Login failed." or no bot access
    Nothing,
};

Route RouteLine(const QByteArray& line, const QByteArray& contextCommand,
                TDialect dialect = TDialect::Classic);

// The reply context an echo sets (with PvPGN, the command line as it leaves): the first word and
// the rest after the first space; without a space, an empty command and the whole line as the
// argument.
struct TReplyContext
{
    QByteArray command;
    QByteArray argument;
    bool operator==(const TReplyContext&) const = default;
};
TReplyContext ContextFromEcho(const QByteArray& echo);

} // namespace vorn
