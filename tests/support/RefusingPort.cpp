/*
 * Keeps a TCP socket bound to a loopback port from constructor to destructor without listening on
 * it.
 */
#include "support/RefusingPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn::test {

RefusingPort::RefusingPort()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        throw std::runtime_error("RefusingPort: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reports
    // it. The destructor does not run after a throwing constructor, so the socket is closed here.
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), size) < 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) < 0) {
        ::close(fd_);
        throw std::runtime_error("RefusingPort: cannot bind");
    }
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    ::close(fd_);
}

} // namespace vorn::test
