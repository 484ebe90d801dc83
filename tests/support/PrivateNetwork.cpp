/*
 * Runs a test body on a new thread that first moves itself into an empty network namespace. SetUp
 * works in a fixed order: leave the old namespace, raise loopback, write the ICMP settings, and
 * last give up raw sockets if asked. Each step returns nothing on success or a text with the errno
 * reason, and the first failure stops the setup and keeps body from running.
 */
#include "support/PrivateNetwork.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace vorn::test {

namespace {

std::string Failure(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// /proc/sys/net shows the namespace of the thread that opens it.
std::optional<std::string> WriteSysctl(const char* path, const char* value)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return Failure(path);
    const auto size = static_cast<ssize_t>(std::strlen(value));
    const bool written = write(fd, value, static_cast<size_t>(size)) == size;
    // The reason is built before close, which could overwrite errno.
    const auto failure = written ? std::nullopt : std::optional(Failure(path));
    close(fd);
    return failure;
}

std::optional<std::string> BringLoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Failure("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    std::optional<std::string> failure;
    // The current flags are read first, so that setting IFF_UP leaves the others as they were.
    if (ioctl(fd, SIOCGIFFLAGS, &request) < 0) {
        failure = Failure("SIOCGIFFLAGS lo");
    } else {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (ioctl(fd, SIOCSIFFLAGS, &request) < 0)
            failure = Failure("SIOCSIFFLAGS lo");
    }
    close(fd);
    return failure;
}

// Capabilities belong to the thread in Linux, so this leaves the rest of the process alone.
std::optional<std::string> DropNetRawFromThisThread()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) < 0)
        return Failure("capget");
    // Clears one bit in the effective set and writes the rest back as read, so the thread keeps
    // its other capabilities.
    data[CAP_TO_INDEX(CAP_NET_RAW)].effective &= ~CAP_TO_MASK(CAP_NET_RAW);
    if (syscall(SYS_capset, &header, data) < 0)
        return Failure("capset");
    return std::nullopt;
}

std::optional<std::string> SetUp(const TPrivateNetworkOptions& options)
{
    // Must come first: the steps after it would otherwise change the network settings of the whole
    // process.
    if (unshare(CLONE_NEWNET) < 0)
        return Failure("unshare(CLONE_NEWNET)");
    if (auto failure = BringLoopbackUp())
        return failure;
    if (auto failure = WriteSysctl("/proc/sys/net/ipv4/icmp_echo_ignore_all",
                                   options.kernelAnswersEcho ? "0\n" : "1\n"))
        return failure;
    // A range whose lower end is above its upper end, 1 to 0, contains no group.
    if (auto failure = WriteSysctl("/proc/sys/net/ipv4/ping_group_range",
                                   options.datagramIcmpAllowed ? "0 2147483647\n" : "1 0\n"))
        return failure;
    if (!options.rawIcmpAllowed)
        return DropNetRawFromThisThread();
    return std::nullopt;
}

} // namespace

std::optional<std::string> RunInPrivateNetwork(const TPrivateNetworkOptions& options,
                                               const std::function<void()>& body)
{
    std::optional<std::string> failure;
    std::thread inside([&] {
        failure = SetUp(options);
        if (!failure)
            body();
    });
    // The join makes failure ready to read and keeps the captured references alive until the
    // thread is done.
    inside.join();
    if (failure)
        return "no private network namespace for this test (" + *failure + ")";
    return std::nullopt;
}

} // namespace vorn::test
