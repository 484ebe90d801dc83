#pragma once

#include <QByteArray>

namespace vorn {

// What the receive loop does with a line, decided by the first row of the routing table that
// fits. Echo lines (beginning with "/") are taken out before the table.
enum class Route
{
    Echo,           // the gateway's echo of a command: becomes the reply context
    Whois,          // context "/whois" or "/w", an INFO or ERROR line
    Stats,          // context "/stats", an INFO or ERROR line
    Whisper,        // "1004 WHISPER" or "1010 WHISPER"
    LoginComplete,  // "2010 NAME"
    Away,           // the away notice
    Dnd,            // the do-not-disturb notice
    Back,           // away or do-not-disturb switched off
    Flood,          // "You have been disconnected for flooding."
    Refused,        // contains "] refused"
    LoginIncorrect, // "Login incorrect"
    Nothing,
};

Route RouteLine(const QByteArray& line, const QByteArray& contextCommand);

// The reply context an echo sets: the first word and the rest after the first space; without a
// space, an empty command and the whole line as the argument.
struct TReplyContext
{
    QByteArray command;
    QByteArray argument;
    bool operator==(const TReplyContext&) const = default;
};
TReplyContext ContextFromEcho(const QByteArray& echo);

} // namespace vorn
