#pragma once

#include "gateway/Routing.h"

#include <QByteArray>

namespace vorn {

class TRosterModel;

// A whois reply line applied to the roster entry that the reply context's argument names (found
// without regard to letter case); a user who is not logged on empties the context command.
// Returns the row of a user who was offline and is online now, or -1.
int ApplyWhoisReply(TRosterModel& roster, const QByteArray& line, TReplyContext& context);

} // namespace vorn
