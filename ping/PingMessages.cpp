/*
 * Looks up the fixed text for a ping failure; the line breaks inside a text are part of it.
 */
#include "ping/PingMessages.h"

namespace vorn {

QString PingMessageText(TPingMessage message)
{
    // There is no default label, so a compiler can warn when a new enumerator has no text. A value
    // outside the cases gives a null string.
    switch (message) {
    case TPingMessage::LibraryNotFound:
        return QStringLiteral("Unable to locate ICMP.DLL!\nPing will not work.");
    case TPingMessage::HostNotFound:
        return QStringLiteral(
            "Could not find IP address for host.\nCheck if your Battle.net gateway is correct.");
    case TPingMessage::FunctionMissing:
        return QStringLiteral("Failed to get proc addr for ping function.\nPing will not work.");
    case TPingMessage::ServiceUnavailable:
        // The adjacent pieces join into one literal, so a space between words must stand inside a
        // piece.
        return QStringLiteral(
            "Unable to open ping service.\nPing will not work.\nTo let this user ping, allow "
            "its group in net.ipv4.ping_group_range, for instance:\nsudo sysctl -w "
            "net.ipv4.ping_group_range=\"0 2147483647\"");
    case TPingMessage::BufferUnavailable:
        return QStringLiteral("Failed to allocate global ping packet buffer.\nPing will not work.");
    }
    return {};
}

QString PingErrorCaption()
{
    return QStringLiteral("Ping error");
}

} // namespace vorn
