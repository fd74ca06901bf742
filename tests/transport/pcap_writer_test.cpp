// The pcap file writer: the file's bytes, the made-up IPv4 header's checksum and failed writes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "tests/transport/udp_peer.h"
#include "transport/capture_pcap.h"
#include "transport/pcap_writer.h"

namespace {

// The expected header bytes are written little-endian, so a big-endian host stops here at compile
// time instead of failing every byte comparison.
static_assert(std::endian::native == std::endian::little, "expected file bytes are little-endian");

// Reads the whole file; a missing file gives empty Bytes, so the comparison fails instead of
// throwing.
Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

class PcapWriterTest : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path.c_str()); }
    // The process id and test name keep the path apart per test and per run, so tests running side
    // by side never share a file; TearDown removes it.
    const std::string path =
        ::testing::TempDir() + "pcap_writer_test_" + std::to_string(::getpid()) +
        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pcap";
};

// Magic, version 2.4, zero zone and accuracy, snap length 65535 and link type 101 (raw IP), so
// each record starts with the IPv4 header.
const Bytes kGlobalHeader = Hex("D4C3B2A1 0200 0400 00000000 00000000 FFFF0000 65000000");

TEST_F(PcapWriterTest, WritesTheGlobalHeaderAndOnePacketByteForByte) {
    // 18 bytes, so the record length is 46 = 20 IPv4 + 8 UDP + 18, and the UDP length field reads
    // 26.
    const Bytes datagram = Hex("4B564E31 02 00 00FF 1000 05000000 0200 0002");
    PcapWriter writer;
    ASSERT_TRUE(writer.Open(path)) << writer.Error();
    PcapDatagram packet;
    // 1'700'000'000'123'456 us splits into 1700000000 s (0x6553F100) and 123456 us (0x1E240), seen
    // little-endian in the record header.
    packet.wallUs = 1'700'000'000'123'456;
    packet.sourceAddress = 0x7F000001;
    packet.sourcePort = 65280;
    packet.destinationAddress = 0x7F00005A;
    packet.destinationPort = 40000;
    packet.bytes = datagram;
    ASSERT_TRUE(writer.Write(packet)) << writer.Error();
    // Flushed per packet: the file holds it before the writer closes.
    const Bytes expected =
        Concat({kGlobalHeader,
                Hex("00F15365 40E20100 2E000000 2E000000"  // seconds, microseconds, 46, 46
                    "4500 002E 0001 4000 4011 3C63 7F000001 7F00005A"  // IPv4, checksum 0x3C63
                    "FF00 9C40 001A 0000"),  // UDP: ports, 26 bytes, no checksum
                datagram});
    EXPECT_EQ(FileBytes(path), expected);
}

TEST(Ipv4HeaderChecksum, MatchesAKnownHeaderAndIgnoresTheOldValue) {
    const Bytes header = Hex("4500 0073 0000 4000 4011 FFFF C0A80001 C0A800C7");
    // The checksum field holds FFFF, yet the result is 0xB861, so that field counts as zero in the
    // sum.
    EXPECT_EQ(Ipv4HeaderChecksum(std::span<const std::uint8_t, 20>(header.data(), 20)), 0xB861);
}

TEST_F(PcapWriterTest, ACutRecordKeepsItsOriginalLength) {
    CaptureRecord record;
    record.direction = CaptureDirection::Received;
    record.peerAddress = 0x7F00005B;
    record.peerPort = 65280;
    record.localPort = 50000;
    // The original length adds 28 header bytes to 2000, giving 2028, while the kept length is 28 +
    // kMaxDatagram, 1068 here.
    record.length = 2000;
    record.capturedLength = static_cast<std::uint16_t>(wire::kMaxDatagram);
    // 5'000'001'999 ns becomes 5 s and 1 us: the 999 ns remainder is dropped, not rounded.
    record.wallNs = 5'000'001'999;
    auto writer = std::make_shared<PcapWriter>();
    ASSERT_TRUE(writer->Open(path));
    PcapCaptureSink(writer)(record);
    const Bytes file = FileBytes(path);
    ASSERT_EQ(file.size(), 24u + 16 + 28 + wire::kMaxDatagram);
    // 5 s 1 us; 1068 bytes kept of 2028; 0x7F00005B:65280 -> 0.0.0.0:50000
    EXPECT_EQ(Bytes(file.begin() + 24, file.begin() + 40),
              Hex("05000000 01000000 2C040000 EC070000"));
    // Offset 52 skips the 24-byte global header, the 16-byte record header and 12 IPv4 bytes,
    // landing on the source and destination addresses and the UDP header; Received puts the peer
    // as source.
    EXPECT_EQ(Bytes(file.begin() + 52, file.begin() + 68),
              Hex("7F00005B 00000000 FF00 C350 07D8 0000"));
}

TEST_F(PcapWriterTest, FailedWritesAreReported) {
    PcapWriter writer;
    // With the parent directory missing, Open fails with "cannot create", and Write on the
    // unopened writer fails as well.
    EXPECT_FALSE(writer.Open(::testing::TempDir() + "no-such-dir/x.pcap"));
    EXPECT_NE(writer.Error().find("cannot create"), std::string::npos) << writer.Error();
    EXPECT_FALSE(writer.Write({}));
    // /dev/full opens but refuses every write, so Open fails while writing the header and leaves
    // the writer closed.
    EXPECT_FALSE(writer.Open("/dev/full"));
    EXPECT_NE(writer.Error().find("write failed"), std::string::npos) << writer.Error();
    EXPECT_FALSE(writer.IsOpen());
}

}  // namespace
