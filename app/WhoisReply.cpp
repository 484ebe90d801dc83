/*
 * Turns whois lines and watch notices into new fields for a roster entry. The Decide functions
 * change nothing: they take a copy of the entry's fields and return steps. ApplyWhoisReply runs
 * the whole path for a reply: find the row, read its fields, decide, write them back. The notice
 * and its sound are left to the caller.
 */
#include "app/WhoisReply.h"

#include "app/Roster.h"
#include "replies/Stats.h"

namespace vorn {

TWhoisSteps DecideWhois(const std::optional<TWhoisFields>& entry, const QByteArray& line,
                        bool sounds, TDialect dialect, const QByteArray& user)
{
    TWhoisSteps s;
    // A user who is not in the roster gets steps without fields, and ApplyWhoisSteps then does
    // nothing with the row of -1.
    if (!entry)
        return s;
    const TWhoisOutcome out = dialect == TDialect::Pvpgn
                                  ? InterpretPvpgnWhoisLine(line, user, *entry)
                                  : InterpretWhoisLine(line, *entry);
    s.fields = out.fields;
    s.clearContextCommand = out.clearContextCommand;
    s.onlineNotice = out.onlineNotice;
    s.sound = out.onlineNotice && sounds;
    return s;
}

// Each setter sends its own dataChanged, so views hear five changes for one reply.
void SetEntryFields(TRosterModel& roster, int row, const TWhoisFields& fields)
{
    roster.SetPresence(row, fields.presence);
    roster.SetPlace(row, fields.place);
    roster.SetProgram(row, fields.program);
    roster.SetAwayMessage(row, fields.awayMessage);
    roster.SetDndMessage(row, fields.dndMessage);
}

void ApplyWhoisSteps(TRosterModel& roster, int row, const TWhoisSteps& steps,
                     TReplyContext& context)
{
    // Without fields the context command stays too, whatever clearContextCommand says.
    if (!steps.fields)
        return;
    SetEntryFields(roster, row, *steps.fields);
    if (steps.clearContextCommand)
        context.command.clear();
}

// The row must be below Count(), since At does not check it.
std::optional<TWhoisFields> WhoisFieldsAt(const TRosterModel& roster, int row)
{
    if (row < 0)
        return std::nullopt;
    const TRosterEntry& e = roster.At(row);
    return TWhoisFields{e.presence, e.place, e.program, e.awayMessage, e.dndMessage};
}

TWhoisApplied ApplyWhoisReply(TRosterModel& roster, const QByteArray& line, TReplyContext& context,
                              bool sounds, TDialect dialect)
{
    QByteArray user = context.argument;
    if (dialect == TDialect::Pvpgn)
        user = StatsUser(context.argument);
    const int row = roster.FindEntry(user);
    const TWhoisSteps steps = DecideWhois(WhoisFieldsAt(roster, row), line, sounds, dialect, user);
    ApplyWhoisSteps(roster, row, steps, context);
    return {row, steps};
}

TWatchSteps DecideWatch(const std::optional<TWhoisFields>& entry, const TWatchNotice& notice,
                        bool sounds)
{
    TWatchSteps s;
    if (!entry || entry->presence == TPresence::NewMessage)
        return s;
    // A copy, so that the presence before the event is still there for the online notice below.
    TWhoisFields f = *entry;
    switch (notice.event) {
    case TWatchEvent::Left:
        f.presence = TPresence::Offline;
        f.place = "offline";
        f.program.clear();
        f.awayMessage.clear();
        f.dndMessage.clear();
        break;
    // The program stays as it was until the whois asked for here is answered.
    case TWatchEvent::Entered:
        f.presence = TPresence::Online;
        f.place.clear();
        f.awayMessage.clear();
        f.dndMessage.clear();
        s.whois = true;
        break;
    case TWatchEvent::EnteredGame:
        // Entering a game does not end Away or Dnd; any other presence becomes Online.
        if (f.presence != TPresence::Away && f.presence != TPresence::Dnd)
            f.presence = TPresence::Online;
        f.place = notice.game.isEmpty() ? QByteArray("private game") : "game: " + notice.game;
        break;
    case TWatchEvent::LeftGame:
        if (f.presence != TPresence::Away && f.presence != TPresence::Dnd)
            f.presence = TPresence::Online;
        f.place.clear();
        s.whois = true; // where to now
        break;
    }
    s.fields = f;
    // Only the step from Offline counts: Unknown to Online gives no notice, and so no sound.
    s.onlineNotice = entry->presence == TPresence::Offline && f.presence == TPresence::Online;
    s.sound = s.onlineNotice && sounds;
    return s;
}

} // namespace vorn
