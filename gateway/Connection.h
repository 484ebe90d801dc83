#pragma once

#include "gateway/TcpLineReader.h"
#include "platform/TcpClient.h"

#include <QByteArray>
#include <functional>
#include <mutex>

namespace vorn {

inline constexpr quint16 kGatewayPort = 6112;

// The one connection to the chat gateway. OpenConnection on a connection that is open to the
// same host leaves it as it is; a changed host closes the old one first. The gateway closing
// its end does not clear IsConnected: only CloseConnection does.
class TConnection
{
public:
    explicit TConnection(quint16 port = kGatewayPort) : port_(port) {}

    void SetHost(const QByteArray& host);
    QByteArray Host() const; // the one set last
    bool OpenConnection();
    // How the last OpenConnection ended.
    TTcpOpenResult LastOpenResult() const;
    // A CR or LF inside text goes out as a blank. A failed send goes unnoticed.
    void SendLine(const QByteArray& text);
    // The line SendLine puts on the wire for text.
    static QByteArray WireLine(const QByteArray& text);
    // Bytes as they are, without a line end.
    void SendBytes(const QByteArray& bytes);
    // Blocks until a CR LF arrives. At end of stream it returns at once (endOfStream set).
    TTcpLine ReadLine();
    // A line received whole already, without waiting (TTcpLineReader::TakeBufferedLine).
    std::optional<TTcpLine> TakeBufferedLine();
    // Blocks while ReadLine has met the end of stream, until CloseConnection; at once when a
    // connection opened since can be read.
    void WaitWhileAtEnd() const { client_.WaitWhileAtEnd(); }
    void CloseConnection(); // wakes a blocked ReadLine or WaitWhileAtEnd
    bool IsConnected() const;
    // Which connection is open: compared with TTcpLine::connection (TTcpClient::Serial).
    std::uint64_t Serial() const;

    // Called on the sending thread as each SendLine returns, before anything else happens there:
    // a time taken in it is never later than the pause that follows the send. For tests that
    // measure the pacing; set it before the workers start.
    using SentObserver = std::function<void(const QByteArray& text)>;
    void SetSentObserver(SentObserver observer);

private:
    void Sent(const QByteArray& bytes);

    const quint16 port_;
    mutable std::mutex mutex_;
    QByteArray host_;
    QByteArray openHost_;
    TTcpOpenResult lastOpen_ = TTcpOpenResult::Connected;
    TTcpClient client_;
    TTcpLineReader reader_{client_};
    SentObserver sentObserver_;
};

} // namespace vorn
