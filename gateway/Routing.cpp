#include "gateway/Routing.h"

namespace vorn {
namespace {

bool IsInfoOrError(const QByteArray& line)
{
    return line.startsWith("1018 INFO") || line.startsWith("1019 ERROR");
}

bool IsInfo(const QByteArray& line, const char* message)
{
    // The whole line must match, closing quote included; a notice with anything after it is not
    // taken.
    return line == QByteArray("1018 INFO \"") + message + '"';
}

bool IsWhisper(const QByteArray& line)
{
    return line.startsWith("1004 WHISPER") || line.startsWith("1010 WHISPER");
}

// A watch notice comes as a whisper from the watched user or, once the user has gone, as a bare
// line; the notice's own reader checks the rest.
bool IsWatchNotice(const QByteArray& line)
{
    return line.startsWith("Watched user ") ||
           (line.startsWith("1004 WHISPER") && line.contains(" \"Watched user "));
}

} // namespace

Route RouteLine(const QByteArray& line, const QByteArray& contextCommand, TDialect dialect)
{
    const bool pvpgn = dialect == TDialect::Pvpgn;
    if (!pvpgn && line.startsWith('/'))
        return Route::Echo;
    if ((contextCommand == "/whois" || contextCommand == "/w") && IsInfoOrError(line))
        return Route::Whois;
    if (contextCommand == "/stats" && IsInfoOrError(line))
        return Route::Stats;
    if (pvpgn && IsWatchNotice(line))
        return Route::Watch;
    if (IsWhisper(line))
        return Route::Whisper;
    if (line.startsWith("2010 NAME"))
        return Route::LoginComplete;
    if (IsInfo(line, "You are now marked as being away."))
        return Route::Away;
    if (IsInfo(line, "Do Not Disturb mode engaged."))
        return Route::Dnd;
    if (IsInfo(line, "You are no longer marked as away.") ||
        IsInfo(line, "Do Not Disturb mode cancelled.") ||
        (pvpgn && IsInfo(line, "Do Not Disturb mode canceled.")))
        return Route::Back;
    // PvPGN ends a flooding connection without a word and refuses an address by closing it.
    if (pvpgn)
        return line == "Login failed." || line == "Account has no bot access."
                   ? Route::LoginIncorrect
                   : Route::Nothing;
    if (line == "You have been disconnected for flooding.")
        return Route::Flood;
    if (line.contains("] refused"))
        return Route::Refused;
    if (line == "Login incorrect")
        return Route::LoginIncorrect;
    return Route::Nothing;
}

TReplyContext ContextFromEcho(const QByteArray& echo)
{
    const qsizetype space = echo.indexOf(' ');
    if (space < 0)
        return {QByteArray(), echo};
    // Only the first space splits: "/w some one" gives "/w" and "some one".
    return {echo.left(space), echo.mid(space + 1)};
}

} // namespace vorn
