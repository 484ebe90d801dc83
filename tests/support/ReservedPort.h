#pragma once

#include <QtGlobal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn::test {

// A socket bound to a port of 127.0.0.1 that accepts after listen(backlog) or, without it,
// refuses; it keeps the port its own while the test runs, so that no test running beside it
// can take the port and answer there.
class ReservedPort
{
public:
    explicit ReservedPort(int backlog = -1)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ok_ = fd_ >= 0 &&
              ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
              (backlog < 0 || ::listen(fd_, backlog) == 0) &&
              ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
    }
    ~ReservedPort()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return ok_; }
    quint16 port() const { return port_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    quint16 port_ = 0;
};

} // namespace vorn::test
