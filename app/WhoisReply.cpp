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
        line, TWhoisFields{e.presence, e.place, e.program, e.awayMessage, e.dndMessage});
    roster.SetPresence(row, out.fields.presence);
    roster.SetPlace(row, out.fields.place);
    roster.SetProgram(row, out.fields.program);
    roster.SetAwayMessage(row, out.fields.awayMessage);
    roster.SetDndMessage(row, out.fields.dndMessage);
    if (out.clearContextCommand)
        context.command.clear();
    return out.onlineNotice ? row : -1;
}

} // namespace vorn
