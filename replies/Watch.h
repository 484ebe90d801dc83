#pragma once

#include <QByteArray>
#include <optional>

namespace vorn {

// What a PvPGN server tells of a user on the watch list.
enum class TWatchEvent
{
    Entered,     // logged in
    Left,        // logged out
    EnteredGame, // joined a game
    LeftGame,
};

struct TWatchNotice
{
    TWatchEvent event = TWatchEvent::Entered;
    QByteArray user;
    QByteArray game; // the game's name, when the notice gives one
    bool operator==(const TWatchNotice&) const = default;
};

// "Watched user NAME has entered SERVER." and the game notices come as whispers from NAME
// itself; "Watched user NAME has left SERVER" comes as a bare line, NAME being gone. Either
// carrier is read for each. A whisper from anyone but NAME is no notice: any user can whisper
// those words. The server's name is its own setting and is not looked at.
std::optional<TWatchNotice> ParseWatchNotice(const QByteArray& line);

} // namespace vorn
