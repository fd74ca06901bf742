// The ping reply read without widgets: the fields a tool lists, Latin-1 texts as UTF-8, and the
// report cut at an entry that would pass the end.
#include <gtest/gtest.h>

#include <vector>

#include "core/ping/ping_text.h"

namespace {

// Count, then (tag with size class 3, size, text) entries and one 4-byte up time.
std::vector<std::uint8_t> Reply() {
    std::vector<std::uint8_t> bytes{3, 0};
    auto text = [&bytes](std::uint16_t tag, std::vector<std::uint8_t> value) {
        tag |= 0xC000;
        bytes.insert(bytes.end(),
                     {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                      static_cast<std::uint8_t>(value.size())});
        bytes.insert(bytes.end(), value.begin(), value.end());
    };
    text(kTagName, {'N', 'o', 'r', 'd', 0});
    text(kTagLocation, {'K', 0xF6, 'l', 'n', 0});  // "Köln" in Latin-1
    const std::uint16_t upTag = kTagUpTime | 0x8000;
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(upTag), static_cast<std::uint8_t>(upTag >> 8), 0x10,
                  0x0E, 0, 0});  // 3600 sixteenths: 3 min 45 s
    return bytes;
}

TEST(PingText, FieldsAndReportFromOneReply) {
    const auto bytes = Reply();
    const PingFacts facts = ReadPingReply(257, bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(facts.name, "Nord");
    EXPECT_EQ(facts.location, "K\xC3\xB6ln");
    ASSERT_TRUE(facts.upTime.has_value());
    EXPECT_EQ(*facts.upTime, 0x0E10u);
    EXPECT_FALSE(facts.deviceClass.has_value());
    EXPECT_EQ(
        facts.report,
        "Device 257 responded\n\nName: Nord\nLocation: K\xC3\xB6ln\nCPU Up Time: 0d 00h 03m 45s");
}

TEST(PingText, EntryPastTheEndStopsTheReport) {
    auto bytes = Reply();
    bytes.resize(bytes.size() - 2);  // the up time is cut
    const PingFacts facts = ReadPingReply(1, bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_FALSE(facts.upTime.has_value());
    EXPECT_EQ(facts.report, "Device 1 responded\n\nName: Nord\nLocation: K\xC3\xB6ln");
}

TEST(PingText, RequestAsksForTheSixIdentityTags) {
    const auto request = PingRequestBytes();
    EXPECT_EQ(request[0], 6);
    EXPECT_EQ(request[2] | request[3] << 8, kTagName);
    EXPECT_EQ(request[12] | request[13] << 8, kTagUpTime);
}

}  // namespace
