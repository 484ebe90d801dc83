#pragma once

#include <QByteArray>
#include <QString>

namespace vorn {

// Why a ping cycle could not be set up, by the number of its error box. With ICMP sockets only
// HostNotFound (the lookup gives no IPv4 address) and ServiceUnavailable (no ICMP socket can be
// opened) can occur; the other three belong to a platform that loads an ICMP library and stay so
// that the numbering stays whole.
enum class TPingMessage
{
    LibraryNotFound = 1,
    HostNotFound = 2,
    FunctionMissing = 3,
    ServiceUnavailable = 4,
    BufferUnavailable = 5,
};

enum class TEchoOutcome
{
    Replied,   // roundTripMs holds the time
    Lost,      // no reply in time, or the request could not be sent: shown as "*"
    Failed,    // the cycle could not be set up: show message, then park
    Cancelled, // the cancel signal fired; the program is ending
};

struct TEchoResult
{
    TEchoOutcome outcome = TEchoOutcome::Lost;
    int roundTripMs = 0;
    TPingMessage message = TPingMessage::ServiceUnavailable; // meaningful for Failed only
    // errno (or the getaddrinfo code for HostNotFound) behind Failed, or behind a Lost whose
    // request never left; 0 otherwise. For logs only.
    int systemError = 0;

    static TEchoResult Replied(int ms) { return {TEchoOutcome::Replied, ms, {}, 0}; }
    static TEchoResult Lost(int error = 0) { return {TEchoOutcome::Lost, 0, {}, error}; }
    static TEchoResult Failed(TPingMessage why, int error)
    {
        return {TEchoOutcome::Failed, 0, why, error};
    }
    static TEchoResult Cancelled() { return {TEchoOutcome::Cancelled, 0, {}, 0}; }
};

// Why a Failed cycle failed, in words for a log: the system's own text for systemError and, for
// a socket that could not be opened, what the system must allow.
QByteArray EchoFailureReason(const TEchoResult& result);

// One ICMP echo cycle, the seam between the ping thread and the network.
class IEchoer
{
public:
    virtual ~IEchoer() = default;
    // Looks the host up anew, sends one echo request to its first IPv4 address and waits at most
    // timeoutMs for the reply. Everything the cycle obtains is released before it returns.
    virtual TEchoResult Echo(const QByteArray& host, int timeoutMs) = 0;
};

} // namespace vorn
