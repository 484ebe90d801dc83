#pragma once

#include "gateway/Routing.h"
#include "replies/Whois.h"

#include <QByteArray>
#include <optional>

namespace vorn {

class TRosterModel;

// What a whois reply line does: the roster entry it names (none when the user is not watched)
// gets fields; an online notice goes with the sound when Sounds is on.
struct TWhoisSteps
{
    std::optional<TWhoisFields> fields;
    bool clearContextCommand = false;
    bool onlineNotice = false;
    bool sound = false;
    bool operator==(const TWhoisSteps&) const = default;
};

TWhoisSteps DecideWhois(const std::optional<TWhoisFields>& entry, const QByteArray& line,
                        bool sounds);

// The fields of the entry at row, none for -1.
std::optional<TWhoisFields> WhoisFieldsAt(const TRosterModel& roster, int row);

// The steps' fields given to the roster entry at row, and the context command emptied when they
// say so.
void ApplyWhoisSteps(TRosterModel& roster, int row, const TWhoisSteps& steps,
                     TReplyContext& context);

// A whois reply line applied to the roster entry that the reply context's argument names (found
// without regard to letter case); a user who is not logged on empties the context command.
// Gives that entry's row (-1 for none) and the steps, whose notice and sound are still to come.
struct TWhoisApplied
{
    int row = -1;
    TWhoisSteps steps;
};
TWhoisApplied ApplyWhoisReply(TRosterModel& roster, const QByteArray& line, TReplyContext& context,
                              bool sounds);

} // namespace vorn
