/*
 * Words a failed ping for the log, reading systemError as a getaddrinfo code when the lookup
 * failed and as an errno when no socket opened, since each has its own text function.
 */
#include "platform/Echoer.h"

#include <cstring>
#include <netdb.h>

namespace vorn {

QByteArray EchoFailureReason(const TEchoResult& result)
{
    const int e = result.systemError;
    if (result.message == TPingMessage::HostNotFound)
        return QByteArray("no IPv4 address for the host (") +
               (e != 0 ? ::gai_strerror(e) : "no reason given") + ')';
    return QByteArray("no ICMP socket could be opened (") +
           (e != 0 ? std::strerror(e) : "no reason given") +
           "); unprivileged ping needs this user's group within net.ipv4.ping_group_range, a "
           "raw socket needs CAP_NET_RAW";
}

} // namespace vorn
