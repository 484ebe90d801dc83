/*
 * Applies whois replies to a copy of a roster entry, one line at a time, so whatever a line does
 * not mention keeps its former value. There is one reader for the classic gateway, which looks for
 * phrases anywhere in the line, and one for PvPGN, which takes the quoted text apart from its
 * start. Both share the offline handling and compare the presence before and after for the online
 * notice. A reply of several lines builds up only if the fields from one line are passed in as the
 * entry for the next.
 */
#include "replies/Whois.h"

#include <optional>

namespace vorn {
namespace {

// Also drops the program and both messages, so that nothing from the last session stays beside
// "offline".
void SetOffline(TWhoisOutcome& out)
{
    TWhoisFields& f = out.fields;
    f.presence = TPresence::Offline;
    f.place = "offline";
    f.program.clear();
    f.awayMessage.clear();
    f.dndMessage.clear();
    out.clearContextCommand = true;
}

// The part of text inside `open` ... `close` at its very end, e.g. the message of "away (…)".
std::optional<QByteArray> Enclosed(const QByteArray& text, QByteArrayView open,
                                   QByteArrayView close)
{
    // The size test stops open and close from sharing characters: `channel ".` begins with
    // `channel "` and ends with `".`, but its 10 characters are fewer than the 11 both need.
    if (!text.startsWith(open) || !text.endsWith(close) || text.size() < open.size() + close.size())
        return std::nullopt;
    return text.mid(open.size(), text.size() - open.size() - close.size());
}

} // namespace

std::optional<QByteArray> QuotedReply(const QByteArray& line, QByteArrayView kind)
{
    // The text must be longer than kind, or the opening quote that ends kind would pass as the
    // closing one.
    if (!line.startsWith(kind) || line.size() < kind.size() + 1 || !line.endsWith('"'))
        return std::nullopt;
    return line.mid(kind.size(), line.size() - kind.size() - 1);
}

QByteArray TextAfter(const QByteArray& line, const QByteArray& marker, const QByteArray& end,
                     int skip)
{
    const qsizetype at = line.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size() + skip;
    const qsizetype stop = line.indexOf(end);
    // The end is sought from the line's beginning, so an earlier occurrence of it gives an empty
    // result even if another follows the marker.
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
        SetOffline(out);
    } else {
        // Any info line counts as online first; the away and refusing branches below then override
        // it.
        if (line.contains("1018 INFO"))
            f.presence = TPresence::Online;
        f.awayMessage.clear();
        f.dndMessage.clear();
        // Only the first matching branch runs, so an away or refusing line leaves the place as it
        // was. The program is looked for separately afterwards.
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
        // From "is using Starcraft in the channel" this takes "Starcraft": the skip of 1 passes
        // the blank after the marker, and " in " ends the name.
        if (line.contains("is using"))
            f.program = TextAfter(line, "is using", " in ", 1);
    }
    // Only a step from Offline straight to Online counts; an entry still Unknown, or one going
    // from Offline to Away, gives no notice.
    out.onlineNotice = entry.presence == TPresence::Offline && f.presence == TPresence::Online;
    return out;
}

TWhoisOutcome InterpretPvpgnWhoisLine(const QByteArray& line, const QByteArray& user,
                                      const TWhoisFields& entry)
{
    TWhoisOutcome out;
    TWhoisFields& f = out.fields;
    f = entry;
    const std::optional<QByteArray> info = QuotedReply(line, "1018 INFO \"");
    const std::optional<QByteArray> error = QuotedReply(line, "1019 ERROR \"");
    // These replies are matched whole and hold no name, so they are applied to whichever entry was
    // passed in.
    if ((info && *info == "User is offline") ||
        (error && (*error == "Unknown user." || *error == "That user is not logged on."))) {
        // The name must be followed by a blank, or a line about "joey" would be taken for "joe".
        // The size test before it keeps at() inside the text.
        SetOffline(out);
    } else if (info && !user.isEmpty() && info->size() > user.size() &&
               info->left(user.size()).compare(user, Qt::CaseInsensitive) == 0 &&
               info->at(user.size()) == ' ') {
        const QByteArray rest = info->mid(user.size() + 1);
        if (rest.startsWith("is using ")) {
            f.presence = TPresence::Online;
            f.awayMessage.clear();
            f.dndMessage.clear();
            const QByteArray using_ = rest.mid(9);
            static const QByteArray kWhere = " and is currently in ";
            const qsizetype at = using_.indexOf(kWhere);
            // Without a whereabouts part only the program is set, less its full stop, and the old
            // place stays.
            if (at < 0) {
                f.program = using_.endsWith('.') ? using_.chopped(1) : using_;
            } else {
                f.program = using_.left(at);
                // For `Starcraft and is currently in channel "Open".` the program is "Starcraft",
                // where is `channel "Open".` and the place becomes "channel: Open".
                const QByteArray where = using_.mid(at + kWhere.size());
                if (const auto channel = Enclosed(where, "channel \"", "\"."))
                    f.place = "channel: " + *channel;
                else if (Enclosed(where, "private game \"", "\"."))
                    f.place = "private game";
                else if (const auto game = Enclosed(where, " game \"", "\"."))
                    f.place = "game: " + *game;
            }
        } else {
            // The whois reply's second line, and the notes after a whisper.
            static const struct
            {
                const char* open;
                TPresence presence;
            } kNotes[] = {{"away (", TPresence::Away},
                          {"is away (", TPresence::Away},
                          {"is refusing messages (", TPresence::Dnd},
                          {"is unavailable (", TPresence::Dnd}};
            for (const auto& note : kNotes) {
                // Setting both messages clears the one that does not fit the new presence. Place
                // and program stay as the line before left them.
                if (const auto message = Enclosed(rest, note.open, ")")) {
                    f.presence = note.presence;
                    f.awayMessage = note.presence == TPresence::Away ? *message : QByteArray();
                    f.dndMessage = note.presence == TPresence::Dnd ? *message : QByteArray();
                    break;
                }
            }
        }
    }
    out.onlineNotice = entry.presence == TPresence::Offline && f.presence == TPresence::Online;
    return out;
}

} // namespace vorn
