#pragma once

#include "gateway/Routing.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>

namespace vorn {

class TStatsForm;

// The open statistics windows by window name ("_" + normalised name + "StatsForm"): at most one
// per name, created by the first reply for it and forgotten when it closes.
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

    TStatsForm* Find(const QByteArray& windowName) const;
    int Count() const { return int(windows_.size()); }

private:
    QHash<QByteArray, QPointer<TStatsForm>> windows_;
};

} // namespace vorn
