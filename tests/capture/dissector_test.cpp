// The Wireshark dissector against a real capture: the simulator on 127.0.0.96:65280 writes
// --pcap while a raw UDP peer pings it and reads results, an assignment block and a schedule
// block; tshark with tools/wireshark/zav.lua must show the fields of every datagram as they were
// on the wire. Skipped when tshark is not installed.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/capture/bounded_command.h"
#include "tests/support/sim_process.h"
#include "tests/transport/udp_peer.h"
#include "transport/little_endian.h"
#include "transport/wire.h"

#ifndef ZAV_DISSECTOR_SCRIPT
#error "ZAV_DISSECTOR_SCRIPT must name tools/wireshark/zav.lua"
#endif

namespace {

constexpr std::uint32_t kDevice = Loopback(96);
constexpr int kTsharkTimeoutMs = 60000;

// A request wanting a reply: frame header (flags 0x02, any node, target, from node 0x8123), then
// the payload.
Bytes Request(std::uint16_t code, std::uint32_t transaction, std::uint16_t target,
              const Bytes& payload) {
    // The 14-byte frame header is zeroed first. Byte 0 stays as the status, byte 1 holds the
    // flags, 4..5 the node, 6..7 the target and 10..11 the sender, and the payload follows.
    Bytes data(14, 0);
    data[1] = 0x02;
    le::WriteU16(data.data() + 4, 0xFFFF);
    le::WriteU16(data.data() + 6, target);
    le::WriteU16(data.data() + 10, 0x8123);
    data.insert(data.end(), payload.begin(), payload.end());
    // Encode writes into a buffer of the largest datagram size and returns the length used, which
    // the resize trims to.
    Bytes datagram(wire::kMaxDatagram);
    datagram.resize(wire::Encode(
        {wire::Type::Request, wire::kDeviceProtocol, code, transaction, data}, datagram));
    return datagram;
}

// text[8] fits "0x", four digits and the terminator, the form the tshark output must match, e.g.
// 0x0c0a.
std::string Hex16(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

std::string Hex8(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

// The six fields outside scripts rely on, as tshark prints them, taken from the bytes.
std::string ExpectedCoreFields(const Bytes& d) {
    // Offsets follow the 16-byte header: byte 4 is the type, 8..9 the code and 10..13 the
    // transaction. The frame header then starts at 16: status at 16, flags at 17, and the target
    // at 22..23 (frame offset 6). For transaction 101 this gives "...\t0x0010\t101\t0x0000\t...".
    return std::to_string(d[4]) + "\t" + Hex16(le::ReadU16(&d[8])) + "\t" +
           std::to_string(le::ReadU32(&d[10])) + "\t" + Hex16(le::ReadU16(&d[22])) + "\t" +
           std::to_string(d[16]) + "\t" + Hex8(d[17]);
}

std::vector<std::vector<std::string>> SplitRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::size_t at = 0;
        while (true) {
            const std::size_t tab = line.find('\t', at);
            // With no tab left, substr(at, npos - at) takes the rest of the line. A trailing tab
            // still yields a last empty cell, so "a\t" gives {"a", ""} and empty fields keep their
            // column.
            cells.push_back(line.substr(at, tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

TEST(WiresharkDissector, FieldsOfASimulatorCaptureMatchWhatWasSent) {
    const std::string tshark = FindOnPath("tshark");
    if (tshark.empty()) GTEST_SKIP() << "tshark is not installed (Debian package tshark)";

    // The pid keeps parallel runs apart. Removing the file first drops a capture left by an
    // earlier run, so tshark reads only this run's datagrams.
    const std::string pcap =
        ::testing::TempDir() + "zav_dissector_test_" + std::to_string(::getpid()) + ".pcap";
    std::remove(pcap.c_str());
    SimProcess sim({"--address", "127.0.0.96", "--pcap", pcap, "--name", "Capture Bench"});
    ASSERT_TRUE(sim.Start()) << sim.Output();
    UdpPeer console(Loopback(1), 0);
    ASSERT_TRUE(console.Bound());

    const Bytes pingTags = Hex("0600 0200 0C00 2108 2208 340C 6508");
    const std::vector<Bytes> requests = {
        Request(0x0010, 101, 0x0000, pingTags), Request(0x0C0A, 102, 0xFFDD, Hex("0000 0000")),
        Request(0x0C00, 103, 0xFFD8, Hex("0000 1000")),  // offset 0, 16 bytes: two records
        Request(0x0C00, 104, 0xFFD2, Hex("0000 4800")),  // offset 0, 72 bytes: two schedules
    };
    // Six bytes, fewer than the header needs, sent before any request so they become the capture's
    // first row.
    const Bytes malformed = Hex("4B564E31 02 00");
    ASSERT_TRUE(console.SendToAddress(kDevice, 65280, malformed));
    std::vector<Bytes> exchange;  // request, reply, request, reply, ...
    // Each reply is awaited before the next request goes out, so the capture alternates request
    // and reply in the order kept in exchange.
    for (const Bytes& request : requests) {
        ASSERT_TRUE(console.SendToAddress(kDevice, 65280, request));
        const auto reply = console.Receive();
        ASSERT_TRUE(reply.has_value()) << "no reply to transaction " << le::ReadU32(&request[10]);
        exchange.push_back(request);
        exchange.push_back(*reply);
    }
    sim.Stop();  // the malformed datagram came before the replies, so it is in the file

    // -n turns off name resolution and -X loads the Lua dissector. -T fields with a tab separator
    // prints one line per packet with the 15 -e fields in the order given, so column i is the i-th
    // -e.
    const auto output = RunBounded({tshark, "-n",
                                    "-X",   std::string("lua_script:") + ZAV_DISSECTOR_SCRIPT,
                                    "-r",   pcap,
                                    "-T",   "fields",
                                    "-E",   "separator=/t",
                                    "-e",   "zav.type",
                                    "-e",   "zav.code",
                                    "-e",   "zav.transaction",
                                    "-e",   "zav.target",
                                    "-e",   "zav.status",
                                    "-e",   "zav.flags",
                                    "-e",   "zav.code_name",
                                    "-e",   "zav.block.offset",
                                    "-e",   "zav.block.count",
                                    "-e",   "zav.results.count",
                                    "-e",   "zav.ping.text",
                                    "-e",   "zav.assign.zav_address",
                                    "-e",   "zav.schedule.name",
                                    "-e",   "_ws.expert.message",
                                    "-e",   "_ws.lua.text"},
                                   kTsharkTimeoutMs);
    ASSERT_TRUE(output.has_value()) << "tshark failed or ran out of time";
    const auto rows = SplitRows(*output);
    // One row for the malformed datagram plus one per exchanged datagram: 1 + 8 = 9.
    ASSERT_EQ(rows.size(), 1 + exchange.size()) << *output;
    for (const auto& row : rows) {
        // One column per -e, which SplitRows keeps even when trailing ones are empty. Column 14
        // carries Lua error text, so it must be empty.
        ASSERT_EQ(row.size(), 15u) << *output;
        EXPECT_EQ(row[14], "") << "Lua error";
    }

    // The malformed datagram: no header fields, an expert message instead.
    EXPECT_EQ(rows[0][0], "");
    EXPECT_NE(rows[0][13].find("shorter than the 16-byte header"), std::string::npos)
        << rows[0][13];

    for (std::size_t i = 0; i < exchange.size(); ++i) {
        SCOPED_TRACE("datagram " + std::to_string(i + 1) + " of the exchange");
        const auto& row = rows[i + 1];
        std::string core;
        // The first six columns are joined as ExpectedCoreFields joins them, so the values are
        // compared with the bytes actually sent and received.
        for (int c = 0; c < 6; ++c) core += (c ? "\t" : "") + row[static_cast<std::size_t>(c)];
        EXPECT_EQ(core, ExpectedCoreFields(exchange[i]));
        EXPECT_EQ(row[13], "") << "unexpected expert message";
    }
    // Rows 1..8 line up with exchange 0..7, so odd rows are requests and even rows their replies.
    const auto& pingReply = rows[2];
    EXPECT_EQ(rows[1][6], "Ping");
    EXPECT_EQ(pingReply[6], "Ping reply");
    // rfind(..., 0) == 0 is a prefix test. The name comes from --name, and only the leading fields
    // of the ping text are fixed.
    EXPECT_EQ(
        pingReply[10].rfind(
            "Capture Bench,ZAV Supervision Frame,Simulated supervision Device,Test Bench,", 0),
        0u)
        << pingReply[10];

    const auto& resultsReply = rows[4];
    EXPECT_EQ(rows[3][6], "Read results");
    // exchange[3] is the reply to transaction 102. Its results count sits 8 bytes into the payload
    // after the 16-byte header and the 14-byte frame header, at offset 38.
    EXPECT_EQ(resultsReply[9], std::to_string(le::ReadU16(&exchange[3][16 + 14 + 8])));

    // Transactions 103 and 104 share code 0x0C00, so these names are told apart by target, 0xFFD8
    // against 0xFFD2.
    EXPECT_EQ(rows[5][6], "Read assignment table block");
    EXPECT_EQ(rows[5][7] + "/" + rows[5][8], "0/16");
    EXPECT_EQ(rows[6][7] + "/" + rows[6][8], "0/16");
    EXPECT_EQ(rows[6][11], "1001,1002");

    EXPECT_EQ(rows[7][6], "Read schedule block");
    EXPECT_EQ(rows[8][6], "Read schedule block reply");
    EXPECT_EQ(rows[8][7] + "/" + rows[8][8], "0/72");
    EXPECT_EQ(rows[8][12], "Nightly full test,Working hours check");
    // An ASSERT failure returns before this line and leaves the capture file behind.
    std::remove(pcap.c_str());
}

}  // namespace
