#include "app/WhoisReply.h"

#include "app/Roster.h"

namespace vorn {

TWhoisSteps DecideWhois(const std::optional<TWhoisFields>& entry, const QByteArray& line,
                        bool sounds)
{
    TWhoisSteps s;
    if (!entry)
        return s;
    const TWhoisOutcome out = InterpretWhoisLine(line, *entry);
    s.fields = out.fields;
    s.clearContextCommand = out.clearContextCommand;
    s.onlineNotice = out.onlineNotice;
    s.sound = out.onlineNotice && sounds;
    return s;
}

void ApplyWhoisSteps(TRosterModel& roster, int row, const TWhoisSteps& steps,
                     TReplyContext& context)
{
    if (!steps.fields)
        return;
    roster.SetPresence(row, steps.fields->presence);
    roster.SetPlace(row, steps.fields->place);
    roster.SetProgram(row, steps.fields->program);
    roster.SetAwayMessage(row, steps.fields->awayMessage);
    roster.SetDndMessage(row, steps.fields->dndMessage);
    if (steps.clearContextCommand)
        context.command.clear();
}

std::optional<TWhoisFields> WhoisFieldsAt(const TRosterModel& roster, int row)
{
    if (row < 0)
        return std::nullopt;
    const TRosterEntry& e = roster.At(row);
    return TWhoisFields{e.presence, e.place, e.program, e.awayMessage, e.dndMessage};
}

TWhoisApplied ApplyWhoisReply(TRosterModel& roster, const QByteArray& line, TReplyContext& context,
                              bool sounds)
{
    const int row = roster.FindEntry(context.argument);
    const TWhoisSteps steps = DecideWhois(WhoisFieldsAt(roster, row), line, sounds);
    ApplyWhoisSteps(roster, row, steps, context);
    return {row, steps};
}

} // namespace vorn
