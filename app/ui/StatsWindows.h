#pragma once

#include "gateway/Routing.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>

namespace vorn {

class TStatsForm;

// The open statistics windows by window name ("_" + normalised name + "StatsForm"): at most one
// per name, created by the first reply for it and forgotten when it closes. Replies count only
// for a user a query of ours was about: a gateway's word alone opens no window.
class TStatsWindows
{
public:
    TStatsWindows() = default;
    ~TStatsWindows(); // closes the windows still open
    TStatsWindows(const TStatsWindows&) = delete;
    TStatsWindows& operator=(const TStatsWindows&) = delete;

    // One line of a "/stats" reply; may shorten the context argument.
    void ShowStats(const QByteArray& line, TReplyContext& context,
                   TDialect dialect = TDialect::Classic);

    // A command left for the gateway: a "/stats" query makes its user's replies welcome.
    void CommandLeft(const QByteArray& command);

    TStatsForm* Find(const QByteArray& windowName) const;
    int Count() const { return int(windows_.size()); }

    // The users asked about that replies are still taken for, by window name: the last
    // kAskedBound of them.
    static constexpr int kAskedBound = 64;

private:
    QHash<QByteArray, QPointer<TStatsForm>> windows_;
    QList<QByteArray> asked_; // oldest first
};

} // namespace vorn
