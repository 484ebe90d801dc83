/*
 * Builds ICMP echo requests and checks the replies, working purely on byte arrays with no socket
 * involved. A raw datagram goes through ParseIpv4 first, and its payload then goes to IsEchoReply;
 * multi-byte fields are read and written in network order.
 */
#include "platform/IcmpPacket.h"

namespace vorn::icmp {

namespace {

quint16 ReadBigEndian16(QByteArrayView bytes, qsizetype at)
{
    // The casts to quint8 matter where char is signed: a byte such as 0xAA would otherwise extend
    // to a negative number and spoil the upper bits.
    return static_cast<quint16>((static_cast<quint8>(bytes[at]) << 8) |
                                static_cast<quint8>(bytes[at + 1]));
}

void WriteBigEndian16(QByteArray& bytes, qsizetype at, quint16 value)
{
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

} // namespace

quint16 InternetChecksum(QByteArrayView bytes)
{
    quint32 sum = 0;
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += ReadBigEndian16(bytes, i);
    if (i < bytes.size())
        sum += static_cast<quint32>(static_cast<quint8>(bytes[i])) << 8;
    // One fold can carry again, hence the loop: 0x1FFFF becomes 0x10000 and then 0x0001.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<quint16>(~sum & 0xFFFF);
}

QByteArray EchoData()
{
    return QByteArray(EchoDataSize, EchoDataByte);
}

QByteArray EchoRequest(quint16 identifier, quint16 sequence)
{
    QByteArray packet(HeaderSize, '\0');
    packet[0] = static_cast<char>(EchoRequestType);
    WriteBigEndian16(packet, 4, identifier);
    WriteBigEndian16(packet, 6, sequence);
    packet += EchoData();
    // Comes last, while the checksum field is still zero, because the sum covers the whole packet.
    WriteBigEndian16(packet, 2, InternetChecksum(packet));
    return packet;
}

std::optional<TIpv4Packet> ParseIpv4(QByteArrayView datagram)
{
    constexpr qsizetype minimumHeader = 20;
    if (datagram.size() < minimumHeader)
        return std::nullopt;
    const auto first = static_cast<quint8>(datagram[0]);
    // The low four bits count 32-bit words: a first byte of 0x45 is version 4 with 5 * 4 = 20
    // bytes of header.
    const qsizetype headerSize = qsizetype(first & 0x0F) * 4;
    const qsizetype totalSize = ReadBigEndian16(datagram, 2);
    if ((first >> 4) != 4 || headerSize < minimumHeader || totalSize < headerSize ||
        totalSize > datagram.size())
        return std::nullopt;
    const quint32 source =
        (quint32{ReadBigEndian16(datagram, 12)} << 16) | ReadBigEndian16(datagram, 14);
    return TIpv4Packet{source, static_cast<quint8>(datagram[9]),
                       datagram.sliced(headerSize, totalSize - headerSize)};
}

bool IsEchoReply(QByteArrayView icmp, quint16 identifier, quint16 sequence, QByteArrayView data)
{
    // The size test stands first so that the indexed reads after it stay inside the message.
    return icmp.size() == HeaderSize + data.size() &&
           static_cast<quint8>(icmp[0]) == EchoReplyType && icmp[1] == 0 &&
           ReadBigEndian16(icmp, 4) == identifier && ReadBigEndian16(icmp, 6) == sequence &&
           icmp.sliced(HeaderSize) == data && InternetChecksum(icmp) == 0;
}

} // namespace vorn::icmp
