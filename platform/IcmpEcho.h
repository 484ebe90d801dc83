#pragma once

#include "platform/Echoer.h"

namespace vorn {

enum class TIcmpSocketKind
{
    Any,      // the unprivileged datagram socket, else the raw one
    Datagram, // socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP): needs the process's group in
              // net.ipv4.ping_group_range
    Raw,      // socket(AF_INET, SOCK_RAW, IPPROTO_ICMP): needs CAP_NET_RAW
};

struct TIcmpEchoOptions
{
    TIcmpSocketKind socketKind = TIcmpSocketKind::Any;
    // A descriptor the wait also watches (a TCancelSignal's, or a pipe's read end): once it is
    // readable, Echo returns Cancelled at once. -1 for none. The caller keeps it open.
    int cancelFd = -1;
};

// The echo over ICMP sockets, one socket per cycle.
//
// The round-trip time runs on the steady clock from the send to the reading of the reply and is
// truncated to whole milliseconds (a reply under 1 ms gives 0), never more than the timeout.
// Names under the reserved "invalid" domain give HostNotFound without asking any resolver. The
// host-name lookup itself (getaddrinfo) cannot be cancelled; the cancel descriptor is checked
// before and after it and throughout the wait.
class TIcmpEchoer final : public IEchoer
{
public:
    explicit TIcmpEchoer(TIcmpEchoOptions options = {});

    TEchoResult Echo(const QByteArray& host, int timeoutMs) override;

private:
    TIcmpEchoOptions options_;
    quint16 rawIdentifier_; // the datagram socket's identifier is its local port instead
};

} // namespace vorn
