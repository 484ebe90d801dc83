/*
 * Splits received bytes at CR LF, carrying unfinished text, the overflow mark and a held-back CR
 * from one Feed to the next. Feed stops after the line it completes, so the caller passes the
 * remaining bytes again; Finish empties the framer at end of stream.
 */
#include "gateway/TcpLineFramer.h"

#include <algorithm>
#include <cstring>

namespace vorn {

void TTcpLineFramer::Append(const char* bytes, qsizetype count)
{
    const qsizetype room = MaxLineBytes - line_.size();
    const qsizetype kept = std::min(room, count);
    if (kept > 0)
        line_.append(bytes, kept);
    if (kept < count)
        truncated_ = true;
}

TFramedLine TTcpLineFramer::Take()
{
    TFramedLine line{std::move(line_), truncated_};
    line_ = QByteArray();
    truncated_ = false;
    crPending_ = false;
    return line;
}

qsizetype TTcpLineFramer::Feed(QByteArrayView data, std::optional<TFramedLine>& line)
{
    line.reset();
    const char* const begin = data.data();
    const qsizetype size = data.size();
    if (size == 0)
        return 0;

    qsizetype at = 0;
    if (crPending_) {
        crPending_ = false;
        if (begin[0] == '\n') {
            line = Take();
            return 1;
        }
        // The held CR proved to be text and goes in ahead of this chunk: "a\r" then "b\r\n" gives
        // "a\rb".
        Append("\r", 1);
    }
    while (at < size) {
        const void* found = std::memchr(begin + at, '\r', static_cast<size_t>(size - at));
        if (found == nullptr) {
            Append(begin + at, size - at);
            return size;
        }
        const qsizetype cr = static_cast<const char*>(found) - begin;
        Append(begin + at, cr - at);
        if (cr + 1 == size) {
            crPending_ = true;
            return size;
        }
        if (begin[cr + 1] == '\n') {
            line = Take();
            return cr + 2;
        }
        // Only the CR is taken, since the byte after it may be a CR that begins the line end:
        // "\r\r\n" gives a line of one CR.
        Append(begin + cr, 1);
        at = cr + 1;
    }
    return size;
}

TFramedLine TTcpLineFramer::Finish()
{
    if (crPending_) {
        crPending_ = false;
        Append("\r", 1);
    }
    return Take();
}

} // namespace vorn
