// Decoding and encoding single datagrams.
#include <gtest/gtest.h>

#include "tests/transport/udp_peer.h"
#include "transport/wire.h"

namespace {

// Checks the datagram codec against hand-built byte strings. The decoder and the checker run over
// one table of good and defective datagrams and must agree. Every header field must read
// little-endian. The encoder must write a 16-byte header before the data and return 0 when the
// buffer or the data is too large. The word helpers are also checked byte by byte.
TEST(WireDecode, AcceptsWellFormedDatagramsAndRejectsTheRestWithTheirDefect) {
    using D = wire::Defect;
    struct Case {
        const char* name;
        Bytes bytes;
        D defect;
    };
    // The length field 0004 reads as 1024, and the resize fills exactly that much data after the
    // 16-byte header, which is the largest accepted.
    Bytes longest = Hex("4B564E31 01 00 00FF 1100 01000000 0004");
    longest.resize(16 + 1024, 0xEE);
    // The field here (0104, which is 1025) agrees with the data actually present, so this case
    // isolates DataTooLong from LengthMismatch.
    Bytes tooLong = Hex("4B564E31 01 00 00FF 1100 01000000 0104");
    tooLong.resize(16 + 1025, 0xEE);
    const Case cases[] = {
        {"message with data", Hex("4B564E31 01 00 00FF 1100 07000000 0200 AABB"), D::None},
        {"request, empty data", Hex("4B564E31 02 00 00FF 0A0C 01000100 0000"), D::None},
        {"reply, reserved byte ignored", Hex("4B564E31 03 7F 00FF 0A8C 01000000 0100 00"), D::None},
        {"1024 data bytes", longest, D::None},
        {"empty", Bytes{}, D::TooShort},
        {"header cut short", Hex("4B564E31 01 00 00FF 1100 07000000 00"), D::TooShort},
        {"wrong signature", Hex("4B564E32 01 00 00FF 1100 07000000 0000"), D::BadSignature},
        {"lower-case signature", Hex("6B766E31 01 00 00FF 1100 07000000 0000"), D::BadSignature},
        {"type 0", Hex("4B564E31 00 00 00FF 1100 07000000 0000"), D::BadType},
        {"type 4", Hex("4B564E31 04 00 00FF 1100 07000000 0000"), D::BadType},
        {"length field too large", Hex("4B564E31 01 00 00FF 1100 07000000 0300 AABB"),
         D::LengthMismatch},
        {"length field too small", Hex("4B564E31 01 00 00FF 1100 07000000 0100 AABB"),
         D::LengthMismatch},
        {"1025 data bytes", tooLong, D::DataTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire::Datagram datagram;
        // Decode succeeds exactly when Check finds no defect, so a single table drives both.
        EXPECT_EQ(wire::Decode(c.bytes, datagram), c.defect == D::None);
        EXPECT_EQ(wire::Check(c.bytes), c.defect);
    }
}

TEST(WireDecode, ReadsEveryFieldLittleEndian) {
    // Transaction bytes 78 56 34 12 give 0x12345678 and code bytes 0A 8C give 0x8C0A. The length
    // 03 00 matches the three trailing bytes.
    const Bytes bytes = Hex("4B564E31 03 00 00FF 0A8C 78563412 0300 010203");
    wire::Datagram datagram;
    ASSERT_TRUE(wire::Decode(bytes, datagram));
    EXPECT_EQ(datagram.type, wire::Type::Reply);
    EXPECT_EQ(datagram.protocol, 0xFF00);
    EXPECT_EQ(datagram.code, 0x8C0A);
    EXPECT_EQ(datagram.transaction, 0x12345678u);
    EXPECT_EQ(Bytes(datagram.data.begin(), datagram.data.end()), (Bytes{1, 2, 3}));
}

TEST(WireEncode, WritesTheHeaderAndRefusesWhatDoesNotFit) {
    const Bytes data = {0xAA, 0xBB};
    wire::Datagram datagram;
    datagram.type = wire::Type::Request;
    datagram.code = 0x0C0A;
    datagram.transaction = 0x00010002;
    datagram.data = data;
    Bytes out(64);
    // 18 is 16 header bytes plus 2 data bytes. The protocol is never set here, yet 00FF appears,
    // so a default-built Datagram carries 0xFF00.
    ASSERT_EQ(wire::Encode(datagram, out), 18u);
    out.resize(18);
    EXPECT_EQ(out, Hex("4B564E31 02 00 00FF 0A0C 02000100 0200 AABB"));

    // This buffer is one byte short of 18, so Encode writes nothing and returns 0.
    Bytes small(17);
    EXPECT_EQ(wire::Encode(datagram, small), 0u);
    // 1025 data bytes are refused even though the 2048-byte buffer could hold them.
    const Bytes oversized(1025);
    datagram.data = oversized;
    Bytes big(2048);
    EXPECT_EQ(wire::Encode(datagram, big), 0u);
}

}  // namespace

namespace {

// Low byte first, whatever the machine; the signed read keeps the sign of the top bit.
TEST(LittleEndian, WordsTravelLowByteFirst) {
    std::uint8_t bytes[4] = {};
    le::WriteU16(bytes, 0x8174);
    EXPECT_EQ(Bytes(bytes, bytes + 2), (Bytes{0x74, 0x81}));
    EXPECT_EQ(le::ReadU16(bytes), 0x8174);
    // 0x8174 is 33140 unsigned; as an int16 it is 33140 - 65536 = -32396.
    EXPECT_EQ(le::ReadI16(bytes), static_cast<std::int16_t>(-32396));
    le::WriteU32(bytes, 0xA1B2C3D4);
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(le::ReadU32(bytes), 0xA1B2C3D4u);
    Bytes appended = {0x01};
    le::AppendU16(appended, 0xFF00);
    EXPECT_EQ(appended, (Bytes{0x01, 0x00, 0xFF}));
}

}  // namespace
