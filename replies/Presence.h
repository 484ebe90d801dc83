#pragma once

namespace vorn {

// What the roster knows of a watched user. The whois reader decides it, the roster holds it,
// and the list draws it (its picture is chosen there).
enum class TPresence
{
    Offline,
    Online,
    Away,
    Dnd,
    Unknown,
    NewMessage // a whisper from the user waits in a hidden chat window
};

} // namespace vorn
