/*
 * Fills a buffer from the client and passes it through the framer, one line per call. Both public
 * reads work on the same unread range, at_ to end_, under the mutex, and check the client's serial
 * first: a changed serial makes ReadLine start afresh and TakeBufferedLine return nothing.
 */
#include "gateway/TcpLineReader.h"

namespace vorn {

namespace {
constexpr qsizetype kReceiveChunk = qsizetype(64) * 1024;
}

TTcpLineReader::TTcpLineReader(TTcpClient& client) : client_(client)
{
    buffer_.resize(kReceiveChunk);
}

// Takes no lock itself: the caller holds mutex_.
void TTcpLineReader::Restart(std::uint64_t connection)
{
    connection_ = connection;
    framer_ = TTcpLineFramer();
    at_ = end_ = 0;
    ended_ = endReported_ = false;
}

std::optional<TTcpLine> TTcpLineReader::Frame()
{
    // Feed takes at least one byte of a non-empty range, so the loop ends.
    while (at_ < end_) {
        std::optional<TFramedLine> line;
        at_ += framer_.Feed(QByteArrayView(buffer_.constData() + at_, end_ - at_), line);
        if (line)
            return TTcpLine{std::move(line->text), line->truncated, false, connection_};
    }
    return std::nullopt;
}

TTcpLine TTcpLineReader::ReadLine()
{
    std::lock_guard lock(mutex_);
    const std::uint64_t open = client_.Serial();
    if (open == 0)
        return {{}, false, true, 0};
    if (open != connection_)
        Restart(open);
    for (;;) {
        if (ended_) {
            TTcpLine end{{}, false, true, connection_};
            // The unfinished text goes out once; later calls skip this and return the empty end.
            if (!endReported_) {
                endReported_ = true;
                TFramedLine rest = framer_.Finish();
                end.text = std::move(rest.text);
                end.truncated = rest.truncated;
            }
            return end;
        }
        if (std::optional<TTcpLine> line = Frame())
            return std::move(*line);
        const TTcpReceived received = client_.Receive(connection_, buffer_.data(), buffer_.size());
        at_ = 0;
        end_ = received.count;
        ended_ = received.endOfStream;
    }
}

std::optional<TTcpLine> TTcpLineReader::TakeBufferedLine()
{
    std::lock_guard lock(mutex_);
    // After the end, the unfinished text is left for ReadLine, which can mark it endOfStream.
    if (ended_ || client_.Serial() != connection_ || connection_ == 0)
        return std::nullopt;
    return Frame();
}

} // namespace vorn
