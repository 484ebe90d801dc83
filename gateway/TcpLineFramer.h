#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vorn {

struct TFramedLine
{
    QByteArray text;        // without the CR LF
    bool truncated = false; // the line was longer than TTcpLineFramer::MaxLineBytes
};

// Cuts a byte stream into lines ended by CR LF. Only the pair ends a line: a lone CR or a lone
// LF is text, also when a CR ends one chunk and the next chunk begins with LF. Every other byte,
// NUL and 0xFF included, passes unchanged.
//
// A line keeps at most its first MaxLineBytes bytes. The bytes past that are dropped up to the
// CR LF that ends the line, which then comes out cut to the cap with `truncated` set: a peer that
// never ends its line costs no more memory than the cap.
class TTcpLineFramer
{
public:
    static constexpr qsizetype MaxLineBytes = qsizetype(1) << 20;

    // Takes bytes from the front of data, up to and including the first CR LF, and returns how
    // many it took. When that ended a line, `line` holds it and the framer starts on the next.
    qsizetype Feed(QByteArrayView data, std::optional<TFramedLine>& line);

    // End of stream: what is gathered of an unfinished line, with a trailing lone CR kept as
    // text, and a fresh start.
    TFramedLine Finish();

private:
    void Append(const char* bytes, qsizetype count);
    TFramedLine Take();

    QByteArray line_;
    bool truncated_ = false;
    bool crPending_ = false; // the last byte taken was a CR that may begin the line end
};

} // namespace vorn
