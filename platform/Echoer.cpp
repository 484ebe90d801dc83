/*
 * Turns the numbered outcomes of a ping cycle into words: fixed texts for the error boxes, and for
 * logs a reason built from the system's error code. Nothing is kept between calls.
 */
#include "platform/Echoer.h"

#include <cstring>
#include <netdb.h>

namespace vorn {

QString PingMessageText(TPingMessage message)
{
    switch (message) {
    case TPingMessage::LibraryNotFound:
        return QStringLiteral("Unable to locate ICMP.DLL!\nPing will not work.");
    case TPingMessage::HostNotFound:
        return QStringLiteral(
            "Could not find IP address for host.\nCheck if your Battle.net gateway is correct.");
    case TPingMessage::FunctionMissing:
        return QStringLiteral("Failed to get proc addr for ping function.\nPing will not work.");
    case TPingMessage::ServiceUnavailable:
        return QStringLiteral("Unable to open ping service.\nPing will not work.");
    case TPingMessage::BufferUnavailable:
        return QStringLiteral("Failed to allocate global ping packet buffer.\nPing will not work.");
    }
    // Reached only by a value outside the enumeration, which gives a null string.
    return {};
}

QString PingErrorCaption()
{
    return QStringLiteral("Ping error");
}

QByteArray EchoFailureReason(const TEchoResult& result)
{
    // gai_strerror and strerror number their errors independently, so the message decides which of
    // them may read the code. A Failed result must therefore carry a getaddrinfo code with
    // HostNotFound and an errno otherwise.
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
