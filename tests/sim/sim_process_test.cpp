// The simulator as a process: readiness line, a real UDP exchange, option errors, clean stops.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sim_process.h"
#include "transport/wire.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A console-like UDP peer on an ephemeral port.
class UdpPeer {
public:
    // Binds to the zeroed address, which means any local interface and port 0, so the kernel picks
    // a free port that the simulator's replies can come back to.
    UdpPeer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any);
    }
    ~UdpPeer() { ::close(fd_); }

    void Send(const std::string& address, std::uint16_t port, const Bytes& bytes) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    // One datagram within timeoutMs, with the address it came from.
    std::optional<Bytes> Receive(int timeoutMs, std::string* from = nullptr) {
        // poll returns 1 only when the socket holds a datagram; on a timeout (0) or an error (-1)
        // nothing is read and the result is empty.
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) != 1) return std::nullopt;
        // recvfrom fills at most 2048 bytes, and the buffer is then shrunk to the datagram's real
        // length n.
        Bytes buffer(2048);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&peer), &length);
        if (n < 0) return std::nullopt;
        buffer.resize(static_cast<std::size_t>(n));
        // The sender's address is turned into dotted text only when the caller asks for it, so
        // tests can check which simulated address answered.
        if (from) {
            char text[INET_ADDRSTRLEN];
            ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
            *from = text;
        }
        return buffer;
    }

private:
    int fd_ = -1;
};

// Uses the same data header layout as simtest::EncodeRequest: byte 1 set to 2 marks a request,
// offset 4 holds destination node 0xFFFF and offset 10 the console node 0x8123, and the three
// words after the 14-byte header are the ping payload.
Bytes PingRequest(std::uint32_t transaction) {
    Bytes data(14, 0);
    data[1] = 2;
    le::WriteU16(data.data() + 4, 0xFFFF);
    le::WriteU16(data.data() + 10, 0x8123);
    for (std::uint16_t word : {2, 0x0002, 0x0865}) le::AppendU16(data, word);
    Bytes datagram(wire::kHeaderSize + data.size());
    // The transaction number is passed through so each test can match a reply to the request that
    // caused it.
    wire::Encode({wire::Type::Request, wire::kDeviceProtocol, 0x0010, transaction, data}, datagram);
    return datagram;
}

TEST(SimProcessTest, PrintsReadinessLineAndAnswersPingOverUdp) {
    // Port 0 lets the simulator take any free port, and Port() gives the one it took, which is why
    // it must not be 0 after Start.
    SimProcess sim(
        {"--address", "127.0.0.20", "--port", "0", "--node-id", "0x0102", "--name", "Bench 20"});
    ASSERT_TRUE(sim.Start()) << sim.Output();
    ASSERT_NE(sim.Port(), 0);
    // The node id is given in hex but printed in decimal: 0x0102 = 1×256 + 2 = 258.
    EXPECT_NE(sim.Output().find("zav-device-sim listening on 127.0.0.20:" +
                                std::to_string(sim.Port()) + " node 258"),
              std::string::npos)
        << sim.Output();

    UdpPeer console;
    console.Send("127.0.0.20", sim.Port(), PingRequest(0x00010203));
    std::string from;
    const auto reply = console.Receive(3000, &from);
    ASSERT_TRUE(reply) << sim.Output();
    EXPECT_EQ(from, "127.0.0.20");
    wire::Datagram decoded;
    ASSERT_TRUE(wire::Decode(*reply, decoded));
    EXPECT_EQ(decoded.type, wire::Type::Reply);
    // The reply code is the request code 0x0010 with the top bit set.
    EXPECT_EQ(decoded.code, 0x8010);
    EXPECT_EQ(decoded.transaction, 0x00010203u);
    ASSERT_GE(decoded.data.size(), 14u + 2);
    EXPECT_EQ(decoded.data[0], 0);                             // status
    // Offset 10 of the reply's data header holds the answering node, which must equal the
    // --node-id value.
    EXPECT_EQ(le::ReadU16(decoded.data.data() + 10), 0x0102);  // source node
    // The --name text is searched for anywhere after the 14-byte data header.
    const std::string payload(decoded.data.begin() + 14, decoded.data.end());
    EXPECT_NE(payload.find("Bench 20"), std::string::npos);
}

TEST(SimProcessTest, SiteOfFiveDevicesAnswersPingOnEachAddressWithItsOwnNodeId) {
    SimProcess sim(
        {"--address", "127.0.0.90", "--port", "0", "--devices", "5", "--node-id", "0x0300"});
    ASSERT_TRUE(sim.Start()) << sim.Output();
    EXPECT_NE(
        sim.Output().find("zav-device-sim listening on 127.0.0.90:" + std::to_string(sim.Port()) +
                          " node 768 (5 Devices: 127.0.0.90 to 127.0.0.94, nodes 768 to 772)"),
        std::string::npos)
        << sim.Output();
    UdpPeer console;
    for (int i = 0; i < 5; ++i) {
        const std::string address = "127.0.0." + std::to_string(90 + i);
        // Each ping gets transaction 100 + i, so a reply from the wrong Device shows up in the
        // transaction as well as in the node id.
        console.Send(address, sim.Port(), PingRequest(static_cast<std::uint32_t>(100 + i)));
        std::string from;
        const auto reply = console.Receive(3000, &from);
        ASSERT_TRUE(reply) << address << "\n" << sim.Output();
        EXPECT_EQ(from, address);
        wire::Datagram decoded;
        ASSERT_TRUE(wire::Decode(*reply, decoded));
        EXPECT_EQ(decoded.transaction, static_cast<std::uint32_t>(100 + i));
        ASSERT_GE(decoded.data.size(), 14u);
        EXPECT_EQ(le::ReadU16(decoded.data.data() + 10), 0x0300 + i) << address;
    }
}

TEST(SimProcessTest, VerboseLogsEachRequestAndInjectedDelayStillServesOthers) {
    SimProcess sim({"--address", "127.0.0.21", "--port", "0", "--verbose", "--delay-ms", "400"});
    ASSERT_TRUE(sim.Start()) << sim.Output();
    UdpPeer console;
    // The time is taken before sending so the first reply can be checked to arrive no sooner than
    // the 400 ms delay.
    const auto sent = std::chrono::steady_clock::now();
    console.Send("127.0.0.21", sim.Port(), PingRequest(11));
    console.Send("127.0.0.21", sim.Port(), PingRequest(12));
    // Both requests are taken in at once (the socket keeps serving while replies wait).
    EXPECT_TRUE(sim.WaitForOutput("transaction 12 status 0 reply", 5000)) << sim.Output();
    auto first = console.Receive(3000);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(400))
        << "reply came before its delay";
    auto second = console.Receive(3000);
    ASSERT_TRUE(first && second);
    wire::Datagram a, b;
    ASSERT_TRUE(wire::Decode(*first, a) && wire::Decode(*second, b));
    EXPECT_EQ(a.transaction, 11u);
    EXPECT_EQ(b.transaction, 12u);
    // --verbose logs the code, target, transaction and status of each answered request.
    EXPECT_NE(sim.Output().find("code 0x0010 target 0x0000 transaction 11 status 0 reply"),
              std::string::npos);
}

TEST(SimProcessTest, SigtermStopsCleanlyWithExitZero) {
    SimProcess sim({"--address", "127.0.0.22", "--port", "0"});
    ASSERT_TRUE(sim.Start()) << sim.Output();
    // The readiness line was seen, so the process is running; after Stop it must have printed its
    // stop line and exited with 0.
    sim.Stop();
    EXPECT_EQ(sim.ExitCode(), 0) << sim.Output();
    EXPECT_NE(sim.Output().find("zav-device-sim stopped"), std::string::npos);
}

// Option errors end with exit code 2, while failures after the options are read (capture file,
// bind) end with 1.
TEST(SimProcessTest, BadOptionsExitWithCodeTwoAndSayWhy) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--port", "70000"}, "invalid value '70000' for --port"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--address", "127.0.0.300"}, "invalid value '127.0.0.300' for --address"},
        {{"--error", "0x0C0A"}, "for --error"},
    };
    for (const auto& c : cases) {
        SimProcess sim(c.args);
        // Start fails because no readiness line appears, and WaitForExit then confirms that the
        // process ended rather than hung.
        EXPECT_FALSE(sim.Start(3000));
        EXPECT_TRUE(sim.WaitForExit(3000));
        EXPECT_EQ(sim.ExitCode(), 2) << sim.Output();
        EXPECT_NE(sim.Output().find(c.message), std::string::npos) << sim.Output();
    }
}

TEST(SimProcessTest, CaptureFileThatCannotBeCreatedStopsTheStartWithCodeOne) {
    SimProcess sim(
        {"--address", "127.0.0.97", "--port", "0", "--pcap", "/nonexistent-dir/sim.pcap"});
    EXPECT_FALSE(sim.Start(3000));
    EXPECT_TRUE(sim.WaitForExit(3000));
    EXPECT_EQ(sim.ExitCode(), 1) << sim.Output();
    EXPECT_NE(sim.Output().find("cannot create /nonexistent-dir/sim.pcap"), std::string::npos)
        << sim.Output();
}

TEST(SimProcessTest, SecondSimulatorOnTheSameAddressAndPortFailsToStart) {
    // The second simulator asks for the exact port the first one took, so its bind must fail.
    SimProcess first({"--address", "127.0.0.23", "--port", "0"});
    ASSERT_TRUE(first.Start()) << first.Output();
    SimProcess second({"--address", "127.0.0.23", "--port", std::to_string(first.Port())});
    EXPECT_FALSE(second.Start(3000));
    EXPECT_TRUE(second.WaitForExit(3000));
    EXPECT_EQ(second.ExitCode(), 1);
    EXPECT_NE(second.Output().find("cannot bind"), std::string::npos) << second.Output();
}

TEST(SimProcessTest, HelpPrintsUsageAndExitsZero) {
    SimProcess sim({"--help"});
    EXPECT_FALSE(sim.Start(3000));  // no readiness line
    EXPECT_TRUE(sim.WaitForExit(3000));
    EXPECT_EQ(sim.ExitCode(), 0);
    EXPECT_NE(sim.Output().find("Usage: zav-device-sim"), std::string::npos);
}

TEST(SimProcessTest, VersionPrintsTheProjectVersionAndExitsZero) {
    SimProcess sim({"--version"});
    EXPECT_FALSE(sim.Start(3000));  // no readiness line
    EXPECT_TRUE(sim.WaitForExit(3000));
    EXPECT_EQ(sim.ExitCode(), 0);
    // ZAV_VERSION is joined to the string literals at compile time, so it must expand to a string
    // literal; the whole output is exactly this one line.
    EXPECT_EQ(sim.Output(), "zav-device-sim " ZAV_VERSION "\n");
}

}  // namespace
