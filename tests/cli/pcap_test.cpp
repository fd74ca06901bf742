// --pcap: the run's datagrams end up in a pcap file, the request and the Device's reply.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "transport/little_endian.h"
#include "transport/wire.h"

namespace {

// The simulator is started on this address.
constexpr const char* kDevice = "127.0.0.194";
// kDevice as a 32-bit number with its first part in the top byte (0x7F is 127, 0xC2 is 194), which
// is the order BigEndian32 reads from the IPv4 header.
constexpr std::uint32_t kDeviceAddress = 0x7F0000C2;

// One captured packet: its IPv4 source and destination addresses and the UDP payload that follows
// the 28 header bytes.
struct Packet {
    std::uint32_t source = 0;
    std::uint32_t destination = 0;
    std::vector<std::uint8_t> datagram;
};

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The packets of a LINKTYPE_RAW pcap file with IPv4 + UDP headers.
std::vector<Packet> ReadPcap(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    std::vector<Packet> packets;
    // A file shorter than the 24-byte pcap global header, or whose magic number read little-endian
    // is not 0xA1B2C3D4, gives no packets.
    if (file.size() < 24 || le::ReadU32(file.data()) != 0xA1B2C3D4u) return packets;
    // Each record starts with a 16-byte header whose captured length is at offset 8; the loop
    // stops at a truncated record or one too short for a 20-byte IPv4 and 8-byte UDP header.
    for (std::size_t at = 24; at + 16 <= file.size();) {
        const std::uint32_t size = le::ReadU32(file.data() + at + 8);
        const std::uint8_t* ip = file.data() + at + 16;
        if (at + 16 + size > file.size() || size < 28) break;
        // The addresses sit at offsets 12 and 16 of the IPv4 header, and the payload starts at 28,
        // which assumes an IPv4 header without options.
        packets.push_back({BigEndian32(ip + 12), BigEndian32(ip + 16), {ip + 28, ip + size}});
        at += 16 + size;
    }
    return packets;
}

TEST(CliPcap, PingWritesTheRequestAndTheReply) {
    const auto sim = StartSim(kDevice);
    // Without a simulator the test returns early and passes without checking anything.
    if (!sim) return;
    // The process id in the name keeps concurrent test runs from writing the same file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("zav-cli-pcap-" + std::to_string(::getpid()) + ".pcap");
    const CliRun run = RunCli({"--pcap", file.string(), "ping", kDevice});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);

    const std::vector<Packet> packets = ReadPcap(file);
    // The file is removed before the asserts, so a failing count does not leave it behind.
    std::filesystem::remove(file);
    ASSERT_EQ(packets.size(), 2u);
    // Byte 4 of a datagram is compared with the message type; a datagram too short to hold it
    // yields 0.
    const auto type = [](const Packet& packet) {
        return packet.datagram.size() > 4 ? packet.datagram[4] : 0;
    };
    EXPECT_EQ(type(packets[0]), static_cast<std::uint8_t>(wire::Type::Request));
    EXPECT_EQ(packets[0].destination, kDeviceAddress);
    EXPECT_EQ(type(packets[1]), static_cast<std::uint8_t>(wire::Type::Reply));
    EXPECT_EQ(packets[1].source, kDeviceAddress);
    // Same transaction.
    ASSERT_GE(packets[1].datagram.size(), wire::kHeaderSize);
    // The four bytes at offset 10, read little-endian, must be equal in the request and the reply.
    EXPECT_EQ(le::ReadU32(packets[0].datagram.data() + 10),
              le::ReadU32(packets[1].datagram.data() + 10));
}

TEST(CliPcap, UnwritableFileIsAFileErrorBeforeAnythingIsSent) {
    const CliRun run =
        RunCli({"--pcap", "/nonexistent-dir/x.pcap", "ping", kDevice, "--timeout", "200"});
    // Exit 6 is the file error code that --help lists; no simulator is started here, and the short
    // time-out bounds any wait.
    EXPECT_EQ(run.exitCode, 6) << Describe(run);
    EXPECT_NE(run.err.find("cannot write /nonexistent-dir/x.pcap"), std::string::npos)
        << Describe(run);
}

}  // namespace
