#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vorn::icmp {

inline constexpr int EchoRequestType = 8;
inline constexpr int EchoReplyType = 0;
inline constexpr int HeaderSize = 8;
inline constexpr int EchoDataSize = 64;
inline constexpr char EchoDataByte = '\xAA';

// The Internet checksum (one's complement of the one's complement sum of 16-bit big-endian words,
// an odd last byte padded with zero) as it goes into a header. Over a message whose checksum
// field is filled in correctly it gives 0.
quint16 InternetChecksum(QByteArrayView bytes);

// The echo data this program sends: 64 bytes of 0xAA.
QByteArray EchoData();

// An echo request (type 8, code 0) with EchoData() and its checksum filled in.
QByteArray EchoRequest(quint16 identifier, quint16 sequence);

struct TIpv4Packet
{
    quint32 source; // host byte order
    quint8 protocol;
    QByteArrayView payload; // within the bytes that were parsed
};

// Reads an IPv4 header as a raw socket delivers it (header length from IHL, options skipped).
// Nothing for anything that is not a whole IPv4 packet.
std::optional<TIpv4Packet> ParseIpv4(QByteArrayView datagram);

// Whether icmp (an ICMP message without IP header) is the intact echo reply to the request with
// this identifier and sequence number carrying data.
bool IsEchoReply(QByteArrayView icmp, quint16 identifier, quint16 sequence, QByteArrayView data);

} // namespace vorn::icmp
