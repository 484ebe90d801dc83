#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <deque>

namespace vorn {

// One thing a chat window is told: a whisper as it would have been appended, with the time it
// came, or a whisper of ours the server did not deliver.
struct TConversationEntry
{
    enum class Kind
    {
        Whisper,
        NotDelivered
    };
    Kind kind = Kind::Whisper;
    QByteArray speaker; // a whisper's speaker; for one not delivered, the server's reason
    QByteArray text;
    bool received = true; // the whisper's side: from the user, or ours
    QDateTime at;
    bool operator==(const TConversationEntry&) const = default;
};

// A conversation no window shows yet. A whisper costs its bytes here and no widget, so that
// a burst from thousands of names costs little; the window made from it later is told the same
// things in the same order, with the same stamps, as one made at the first whisper.
struct TConversation
{
    QByteArray user;    // as the first line had it: the window's title and history log
    QDateTime openedAt; // the header's stamp
    QList<TConversationEntry> entries;
    // Waits in the new-conversations menu: it asked to be shown and the allowance of automatic
    // openings was spent. A roster user's waits for the Chat command instead.
    bool listed = false;

    int Whispers() const;
};

// How many windows may open by themselves: at most count in any span of spanMs. Times are any
// monotonic milliseconds; each Take that answers true counts as an opening.
class TOpenAllowance
{
public:
    TOpenAllowance(int count, qint64 spanMs) : count_(count), spanMs_(spanMs) {}
    bool Take(qint64 nowMs);

private:
    int count_;
    qint64 spanMs_;
    std::deque<qint64> taken_; // the openings of the last span, oldest first
};

} // namespace vorn
