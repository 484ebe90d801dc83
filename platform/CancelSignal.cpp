#include "platform/CancelSignal.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace vorn {

TCancelSignal::TCancelSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

TCancelSignal::~TCancelSignal()
{
    close(fd_);
}

void TCancelSignal::Fire()
{
    // Nothing ever reads the counter, so it stays readable; EAGAIN would mean it is at its
    // maximum, which is readable too.
    const std::uint64_t one = 1;
    ssize_t written;
    do {
        written = write(fd_, &one, sizeof one);
    } while (written < 0 && errno == EINTR);
}

bool IsSignalled(int fd)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (p.revents & (POLLIN | POLLERR | POLLHUP));
}

} // namespace vorn
