#pragma once

#include "gateway/TcpLineReader.h"
#include "platform/TcpClient.h"

namespace vorn::test {

// A TCP client that is read by lines, as the gateway's connection reads it.
class LineClient : public TTcpClient
{
public:
    TTcpLine ReadLine() { return reader_.ReadLine(); }
    std::optional<TTcpLine> TakeBufferedLine() { return reader_.TakeBufferedLine(); }

private:
    TTcpLineReader reader_{*this};
};

} // namespace vorn::test
