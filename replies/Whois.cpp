#include "replies/Whois.h"

namespace vorn {
QByteArray TextAfter(const QByteArray& line, const QByteArray& marker, const QByteArray& end,
                     int skip)
{
    const qsizetype at = line.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size() + skip;
    const qsizetype stop = line.indexOf(end);
    if (stop < 0 || stop < start)
        return {};
    return line.mid(start, stop - start);
}

TWhoisOutcome InterpretWhoisLine(const QByteArray& line, const TWhoisFields& entry)
{
    TWhoisOutcome out;
    TWhoisFields& f = out.fields;
    f = entry;
    if (line.contains("1019 ERROR \"That user is not logged on.\"")) {
        f.presence = TPresence::Offline;
        f.place = "offline";
        f.program.clear();
        f.awayMessage.clear();
        f.dndMessage.clear();
        out.clearContextCommand = true;
    } else {
        if (line.contains("1018 INFO"))
            f.presence = TPresence::Online;
        f.awayMessage.clear();
        f.dndMessage.clear();
        if (line.contains("is away")) {
            f.presence = TPresence::Away;
            f.awayMessage = TextAfter(line, "is away (", ")\"");
        } else if (line.contains("is refusing messages")) {
            f.presence = TPresence::Dnd;
            f.dndMessage = TextAfter(line, "is refusing messages (", ")\"");
        } else if (line.contains("in game")) {
            f.place = "game: " + TextAfter(line, "in game", ".\"", 1);
        } else if (line.contains("in a private game")) {
            f.place = "private game";
        } else if (line.contains("in the password protected game")) {
            f.place =
                "password game: " + TextAfter(line, "in the password protected game", ".\"", 1);
        } else if (line.contains("in the channel")) {
            f.place = "channel: " + TextAfter(line, "in the channel", ".\"", 1);
        } else if (line.contains("in a private channel")) {
            f.place = "private channel";
        }
        if (line.contains("is using"))
            f.program = TextAfter(line, "is using", " in ", 1);
    }
    out.onlineNotice = entry.presence == TPresence::Offline && f.presence == TPresence::Online;
    return out;
}

} // namespace vorn
