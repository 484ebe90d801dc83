// A presence log as anything may have left it (a kill, an editor, another program): the reader
// takes its whole lines and skips the rest, and what it took writes back as lines that read the
// same again.
#include "app/PresenceLog.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vorn;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "presence log: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    const TPresenceLoad load = ParsePresenceLog(text);
    Check(load.lines - load.skipped == load.store.Count(), "every line read is in the store");
    Check(load.tornTail == (size > 0 && text.back() != '\n'), "a torn tail is told");

    // Line by line, the single-line reader agrees, and its change writes back as itself.
    qint64 taken = 0;
    for (qsizetype start = 0, end; (end = text.indexOf('\n', start)) >= 0; start = end + 1) {
        const auto change = ParsePresenceLine(text.sliced(start, end - start));
        if (!change)
            continue;
        ++taken;
        const QByteArray line = PresenceLine(*change);
        const auto again = ParsePresenceLine(QByteArrayView(line).chopped(1));
        Check(again && *again == *change, "a line written reads back the same");
    }
    Check(taken == load.store.Count(), "the log reader and the line reader agree");

    // The compacted form is a fixed point.
    const QByteArray compacted = load.store.LinesSince(0);
    const TPresenceLoad reread = ParsePresenceLog(compacted);
    Check(reread.skipped == 0 && !reread.tornTail, "the compacted log is all lines");
    Check(reread.store.Count() == load.store.Count(), "the compacted log keeps every change");
    Check(reread.store.LinesSince(0) == compacted, "compacting again changes nothing");
    return 0;
}
