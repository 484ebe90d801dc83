#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vorn::test {

struct TPrivateNetworkOptions
{
    bool kernelAnswersEcho = true;   // net.ipv4.icmp_echo_ignore_all
    bool datagramIcmpAllowed = true; // net.ipv4.ping_group_range covering every group, or none
    bool rawIcmpAllowed = true;      // CAP_NET_RAW kept in the body's thread
};

// Runs body on a thread of its own inside a new network namespace that has only the loopback
// interface, up, configured as asked; threads that body starts share that namespace, the rest of
// the process keeps its own. Nothing it sends can leave the machine. Needs CAP_SYS_ADMIN and
// CAP_NET_ADMIN: without them body does not run and the reason comes back, for GTEST_SKIP.
std::optional<std::string> RunInPrivateNetwork(const TPrivateNetworkOptions& options,
                                               const std::function<void()>& body);

} // namespace vorn::test
