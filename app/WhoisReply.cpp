/*
 * Hands one whois line and the entry's present fields to InterpretWhoisLine, then writes the
 * resulting fields back to the same roster row.
 */
#include "app/WhoisReply.h"

#include "app/Roster.h"
#include "replies/Whois.h"

namespace vorn {

int ApplyWhoisReply(TRosterModel& roster, const QByteArray& line, TReplyContext& context)
{
    const int row = roster.FindEntry(context.argument);
    if (row < 0)
        return -1;
    const TRosterEntry& e = roster.At(row);
    const TWhoisOutcome out = InterpretWhoisLine(
        line, TWhoisFields{e.icon, e.place, e.program, e.awayMessage, e.dndMessage});
    // None of these setters moves an entry, so row stays right up to the return.
    roster.SetPresenceIcon(row, out.fields.icon);
    roster.SetSubItem(row, 0, out.fields.place);
    roster.SetSubItem(row, 1, out.fields.program);
    roster.SetSubItem(row, 2, out.fields.awayMessage);
    roster.SetSubItem(row, 3, out.fields.dndMessage);
    if (out.clearContextCommand)
        context.command.clear();
    return out.onlineNotice ? row : -1;
}

} // namespace vorn
