/*
 * Pins the wire format of ICMP echo messages and of the IPv4 header in front of them. Packets are
 * built by hand, passed to the checksum, request, reply and header functions, and the results
 * compared with values worked out beforehand. Replies are derived from a real EchoRequest, with
 * one thing changed and the checksum redone, so that a rejection points at a single check.
 */
#include "platform/IcmpPacket.h"

#include <functional>
#include <gtest/gtest.h>

namespace vorn::icmp {
namespace {

// Takes int because a braced constant such as 0xf2 does not fit a signed char and would not
// compile as one.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

TEST(InternetChecksum, MatchesWorkedExamples)
{
    // The first case sums to 0x2ddf0 in big-endian 16-bit words; folding the carry gives 0xddf2,
    // whose complement is 0x220d. In the second, the lone 0xf2 counts as 0xf200.
    const struct
    {
        QByteArray bytes;
        quint16 checksum;
    } cases[] = {
        {Bytes({0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}), 0x220d}, // RFC 1071's example
        {Bytes({0x00, 0x01, 0xf2}), 0x0dfe},       // an odd last byte is the high half
        {Bytes({0xff, 0xff, 0xff, 0xff}), 0x0000}, // the carry folds back in
        {QByteArray(), 0xffff},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InternetChecksum(c.bytes), c.checksum) << c.bytes.toHex().constData();
}

TEST(EchoRequest, CarriesIdentifierSequenceDataAndChecksum)
{
    const QByteArray request = EchoRequest(0x1234, 0x0001);
    ASSERT_EQ(request.size(), 8 + 64);
    // The header words 0x0800, 0x1234 and 0x0001 plus 32 data words of 0xaaaa sum to 0x156f75,
    // which folds to 0x6f8a; the complement is 0x9075.
    EXPECT_EQ(request.first(8), Bytes({8, 0, 0x90, 0x75, 0x12, 0x34, 0x00, 0x01}));
    EXPECT_EQ(request.sliced(8), QByteArray(64, '\xAA'));
    // With the checksum in place the words sum to 0xffff, so the complement is zero.
    EXPECT_EQ(InternetChecksum(request), 0);
}

void Rechecksum(QByteArray& icmp)
{
    // The field lies inside the summed range, so an old value left here would distort the new sum.
    icmp[2] = icmp[3] = 0;
    const quint16 sum = InternetChecksum(icmp);
    icmp[2] = static_cast<char>(sum >> 8);
    icmp[3] = static_cast<char>(sum & 0xFF);
}

TEST(IsEchoReply, AcceptsOnlyTheIntactReplyToOurRequest)
{
    constexpr quint16 id = 0xBEEF, seq = 0x0102;
    const QByteArray request = EchoRequest(id, seq);
    const auto reply = [&](const std::function<void(QByteArray&)>& change) {
        QByteArray packet = request;
        packet[0] = 0;
        change(packet);
        // Redone after the change; otherwise a stale checksum could cause the rejection and hide a
        // missing field check.
        Rechecksum(packet);
        return packet;
    };
    QByteArray badChecksum = reply([](QByteArray&) {});
    badChecksum[3] = static_cast<char>(badChecksum[3] ^ 1);
    // An error message quotes the start of the packet it is about, so our identifier and sequence
    // number do occur in it, but behind another header.
    QByteArray unreachable =
        Bytes({3, 1, 0, 0, 0, 0, 0, 0}) + QByteArray(20, '\x45') + request.first(8);
    Rechecksum(unreachable);

    const struct
    {
        const char* what;
        QByteArray packet;
        bool accepted;
    } cases[] = {
        {"our reply", reply([](QByteArray&) {}), true},
        {"our own request looped back", request, false},
        {"another identifier", reply([](QByteArray& p) { p[5] = 0x00; }), false},
        {"another sequence number", reply([](QByteArray& p) { p[7] = 0x03; }), false},
        {"other data", reply([](QByteArray& p) { p[40] = 0x55; }), false},
        {"data cut short", reply([](QByteArray& p) { p.chop(1); }), false},
        {"data too long", reply([](QByteArray& p) { p.append('\xAA'); }), false},
        {"a code other than 0", reply([](QByteArray& p) { p[1] = 1; }), false},
        {"a wrong checksum", badChecksum, false},
        {"destination unreachable about our request", unreachable, false},
        {"only a header", reply([](QByteArray& p) { p.truncate(8); }), false},
        {"nothing", QByteArray(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEchoReply(c.packet, id, seq, EchoData()), c.accepted) << c.what;
}

// totalSize counts header and payload together and may be false on purpose. The header checksum
// stays zero, so the accepted cases also show that ParseIpv4 does not insist on it.
QByteArray Ipv4Header(int versionAndIhl, int totalSize, int protocol)
{
    QByteArray header = Bytes({versionAndIhl,
                               0,
                               totalSize >> 8,
                               totalSize & 0xFF,
                               0,
                               0,
                               0,
                               0,
                               64,
                               protocol,
                               0,
                               0,
                               127,
                               0,
                               0,
                               2,
                               127,
                               0,
                               0,
                               1});
    // The low nibble counts 4-byte words: 0x46 adds 4 option bytes to the fixed 20.
    header.append(QByteArray(((versionAndIhl & 0x0F) - 5) * 4, '\x01'));
    return header;
}

TEST(ParseIpv4, SkipsTheHeaderByItsLengthAndRejectsWhatIsNotWhole)
{
    const QByteArray payload("payload");
    // The payload has 7 bytes, so 27 is exact for a 20-byte header and 31 for a 24-byte one; 24
    // leaves 4 payload bytes, and 28 promises one byte too many.
    const struct
    {
        const char* what;
        QByteArray datagram;
        std::optional<QByteArray> payload;
    } cases[] = {
        {"plain header", Ipv4Header(0x45, 27, 1) + payload, payload},
        {"header with options", Ipv4Header(0x46, 31, 1) + payload, payload},
        {"bytes beyond the total length", Ipv4Header(0x45, 24, 1) + payload, payload.first(4)},
        {"total length beyond the bytes", Ipv4Header(0x45, 28, 1) + payload, std::nullopt},
        {"total length inside the header", Ipv4Header(0x45, 19, 1) + payload, std::nullopt},
        {"not version 4", Ipv4Header(0x65, 27, 1) + payload, std::nullopt},
        {"header length under 20", Ipv4Header(0x44, 27, 1) + payload, std::nullopt},
        {"header cut short", Ipv4Header(0x45, 20, 1).first(19), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseIpv4(c.datagram);
        // Stops on a mismatch, so that a parsed result below implies an expected payload to
        // dereference.
        ASSERT_EQ(parsed.has_value(), c.payload.has_value()) << c.what;
        if (parsed) {
            EXPECT_EQ(parsed->payload, *c.payload) << c.what;
            EXPECT_EQ(parsed->source, 0x7F000002u) << c.what;
            EXPECT_EQ(parsed->protocol, 1) << c.what;
        }
    }
}

} // namespace
} // namespace vorn::icmp
