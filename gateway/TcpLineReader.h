#pragma once

#include "gateway/TcpLineFramer.h"
#include "platform/TcpClient.h"

#include <QByteArray>
#include <cstdint>
#include <mutex>
#include <optional>

namespace vorn {

struct TTcpLine
{
    QByteArray text;              // without its CR LF
    bool truncated = false;       // longer than TTcpLineFramer::MaxLineBytes; the rest was dropped
    bool endOfStream = false;     // no line end will come: peer closed, read failed, or closed here
    std::uint64_t connection = 0; // the Serial() of the connection it came from; 0 for none
};

// The CR LF lines of a client's connections. What was received of one connection is never
// handed out as part of another's: a new connection starts with an empty buffer and a fresh
// framer. One thread reads; Close() on the client from any thread wakes a blocked ReadLine.
class TTcpLineReader
{
public:
    explicit TTcpLineReader(TTcpClient& client);

    // Blocks until a CR LF arrives and returns the text before it. At end of stream it returns at
    // once with endOfStream set: first with whatever was gathered of an unfinished line, then
    // with an empty text at every later call. Not connected, it returns that empty end at once.
    TTcpLine ReadLine();
    // The next line whose CR LF has been received already, without waiting and without asking
    // the system for more; none when the bytes at hand hold no whole line. A reader that takes
    // the lines already there this way handles a burst in pieces, not one wait per line.
    std::optional<TTcpLine> TakeBufferedLine();

private:
    void Restart(std::uint64_t connection);
    std::optional<TTcpLine> Frame();

    TTcpClient& client_;
    std::mutex mutex_; // guards what follows
    std::uint64_t connection_ = 0;
    TTcpLineFramer framer_;
    QByteArray buffer_;
    qsizetype at_ = 0;
    qsizetype end_ = 0;
    bool ended_ = false;
    bool endReported_ = false;
};

} // namespace vorn
