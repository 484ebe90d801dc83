#pragma once

#include "gateway/Routing.h"
#include "replies/Watch.h"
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

// user: the one the reply context names (PvPGN's lines are checked against it).
TWhoisSteps DecideWhois(const std::optional<TWhoisFields>& entry, const QByteArray& line,
                        bool sounds, TDialect dialect = TDialect::Classic,
                        const QByteArray& user = {});

// The fields of the entry at row, none for -1.
std::optional<TWhoisFields> WhoisFieldsAt(const TRosterModel& roster, int row);

void SetEntryFields(TRosterModel& roster, int row, const TWhoisFields& fields);

// The steps' fields given to the roster entry at row, and the context command emptied when they
// say so.
void ApplyWhoisSteps(TRosterModel& roster, int row, const TWhoisSteps& steps,
                     TReplyContext& context);

// A whois reply line applied to the roster entry that the reply context's argument names (found
// without regard to letter case; with PvPGN, by its first word, so that the notes after a
// whisper count too); a user who is not logged on empties the context command.
// Gives that entry's row (-1 for none) and the steps, whose notice and sound are still to come.
struct TWhoisApplied
{
    int row = -1;
    TWhoisSteps steps;
};
TWhoisApplied ApplyWhoisReply(TRosterModel& roster, const QByteArray& line, TReplyContext& context,
                              bool sounds, TDialect dialect = TDialect::Classic);

// What a watch notice does to the entry it names: the fields, whether a "/whois" for the details
// goes to the head of the queue, and the online notice with its sound as for a whois reply.
// An entry with the new-message mark keeps it and asks nothing: the poll takes it up again once
// the conversation has been seen.
struct TWatchSteps
{
    std::optional<TWhoisFields> fields;
    bool whois = false;
    bool onlineNotice = false;
    bool sound = false;
    bool operator==(const TWatchSteps&) const = default;
};
TWatchSteps DecideWatch(const std::optional<TWhoisFields>& entry, const TWatchNotice& notice,
                        bool sounds);

} // namespace vorn
