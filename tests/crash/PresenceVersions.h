#pragma once

#include "app/PresenceLog.h"

#include <QByteArray>

namespace vorn::test {

// The presence log's k-th change as the kill harness's child writes it: names with blanks,
// quotes and code-page letters, places that come and go.
inline TPresenceChange PresenceChangeVersion(int k)
{
    static const QByteArray kNames[] = {"john", "an \"odd\" one", "\xe9mile 100%", "x"};
    const QByteArray name = kNames[k % 4];
    const auto presence = TPresence(k % 5);
    const QByteArray place = k % 3 == 0 ? QByteArray() : "channel: room " + QByteArray::number(k);
    return {1'800'000'000 + k, name, presence, place};
}

// How often the child compacts the log instead of appending to it.
inline constexpr int kPresenceCompactEvery = 4;

} // namespace vorn::test
