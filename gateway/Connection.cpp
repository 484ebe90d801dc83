#include "gateway/Connection.h"

#include "config/Timing.h"

namespace vorn {

void TConnection::SetHost(const QByteArray& host)
{
    std::lock_guard lock(mutex_);
    host_ = host;
}

QByteArray TConnection::Host() const
{
    std::lock_guard lock(mutex_);
    return host_;
}

bool TConnection::OpenConnection()
{
    const QByteArray host = Host();
    {
        std::lock_guard lock(mutex_);
        if (client_.Connected() && openHost_ == host)
            return true;
    }
    // TTcpClient closes an open connection before it opens the new one.
    const TTcpOpenResult result =
        client_.Open(host, port_, std::chrono::milliseconds(Timings().connectTimeoutMs));
    std::lock_guard lock(mutex_);
    openHost_ = result == TTcpOpenResult::Connected ? host : QByteArray();
    lastOpen_ = result;
    return result == TTcpOpenResult::Connected;
}

TTcpOpenResult TConnection::LastOpenResult() const
{
    std::lock_guard lock(mutex_);
    return lastOpen_;
}

void TConnection::SendLine(const QByteArray& text)
{
    const QByteArray line = WireLine(text);
    client_.SendLine(line);
    Sent(line);
}

QByteArray TConnection::WireLine(const QByteArray& text)
{
    // One text is one line on the wire. A CR or LF inside it would end the line early and make
    // the rest a command of its own; names and texts from the gateway or Vorn.ini can hold them.
    QByteArray line = text;
    if (line.contains('\r') || line.contains('\n'))
        line.replace('\r', ' ').replace('\n', ' ');
    return line;
}

void TConnection::SendBytes(const QByteArray& bytes)
{
    client_.Send(bytes);
    Sent(bytes);
}

void TConnection::Sent(const QByteArray& bytes)
{
    SentObserver observer;
    {
        std::lock_guard lock(mutex_);
        observer = sentObserver_;
    }
    if (observer)
        observer(bytes);
}

void TConnection::SetSentObserver(SentObserver observer)
{
    std::lock_guard lock(mutex_);
    sentObserver_ = std::move(observer);
}

TTcpLine TConnection::ReadLine()
{
    return reader_.ReadLine();
}

std::optional<TTcpLine> TConnection::TakeBufferedLine()
{
    return reader_.TakeBufferedLine();
}

void TConnection::CloseConnection()
{
    client_.Close();
}

bool TConnection::IsConnected() const
{
    return client_.Connected();
}

std::uint64_t TConnection::Serial() const
{
    return client_.Serial();
}

} // namespace vorn
