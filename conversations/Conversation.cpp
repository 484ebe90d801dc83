/*
 * Counts a conversation's whispers and limits automatic window openings with a sliding list of
 * times.
 */
#include "conversations/Conversation.h"

#include <algorithm>

namespace vorn {

int TConversation::Whispers() const
{
    return int(std::count_if(entries.begin(), entries.end(), [](const TConversationEntry& e) {
        return e.kind == TConversationEntry::Kind::Whisper;
    }));
}

bool TOpenAllowance::Take(qint64 nowMs)
{
    // An opening exactly spanMs_ old has expired; refused calls are never recorded.
    while (!taken_.empty() && nowMs - taken_.front() >= spanMs_)
        taken_.pop_front();
    if (int(taken_.size()) >= count_)
        return false;
    taken_.push_back(nowMs);
    return true;
}

} // namespace vorn
