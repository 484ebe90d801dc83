/*
 * Applies one whois reply line to a copy of a roster entry's fields by searching it for fixed
 * phrases. Fields that the line does not touch keep the entry's values, so the results of several
 * lines build up when each outcome is fed into the next call.
 */
#include "replies/Whois.h"

namespace vorn {
namespace {

constexpr int kOffline = 8;
constexpr int kOnline = 9;
constexpr int kAway = 10;
constexpr int kDnd = 11;

} // namespace

QByteArray TextAfter(const QByteArray& line, const QByteArray& marker, const QByteArray& end,
                     int skip)
{
    const qsizetype at = line.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size() + skip;
    // The search starts at the beginning of the line, not at `start`, so an earlier `end` gives an
    // empty result even if another one follows.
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
        f.icon = kOffline;
        f.place = "offline";
        f.program.clear();
        f.awayMessage.clear();
        f.dndMessage.clear();
        out.clearContextCommand = true;
    } else {
        // Set first so that the away and refusing branches below can override it.
        if (line.contains("1018 INFO"))
            f.icon = kOnline;
        // Any line but the offline error drops both messages; only an away or refusing line fills
        // one again.
        f.awayMessage.clear();
        f.dndMessage.clear();
        if (line.contains("is away")) {
            f.icon = kAway;
            f.awayMessage = TextAfter(line, "is away (", ")\"");
        } else if (line.contains("is refusing messages")) {
            f.icon = kDnd;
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
        // Outside the chain above, because one line can carry both facts: "Bob is using Starcraft
        // in the channel Op." sets the program to "Starcraft" and, given the closing quote, the
        // place to "channel: Op".
        if (line.contains("is using"))
            f.program = TextAfter(line, "is using", " in ", 1);
    }
    out.onlineNotice = entry.icon == kOffline && f.icon == kOnline;
    return out;
}

} // namespace vorn
