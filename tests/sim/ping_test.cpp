// Ping (reading Device properties) and setting the Device's clock.
#include <map>
#include <string>

#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

constexpr std::uint16_t kPing = 0x0010;
constexpr std::uint16_t kSetProperties = 0x0011;

// The request the console sends: six tags.
const Bytes kConsolePing = Words({6, 0x0002, 0x000C, 0x0821, 0x0822, 0x0C34, 0x0865});

// One decoded property: the tag keeps its size class in the top two bits, and value holds the raw
// bytes.
struct Entry {
    std::uint16_t tag;  // as sent, size class included
    Bytes value;
    // Text keeps every value byte, the terminating zero included, so callers compare it with the
    // text plus '\0'.
    std::string Text() const { return std::string(value.begin(), value.end()); }
    std::uint32_t Number() const {
        std::uint32_t number = 0;
        // Little-endian: the loop starts at the last byte and shifts left, so the bytes 28 00 00
        // 00 give 40.
        for (std::size_t i = value.size(); i-- > 0;) number = number << 8 | value[i];
        return number;
    }
};

// Decodes a ping reply by the tag scheme: count, then tag, [size byte,] value.
std::vector<Entry> DecodeEntries(const Bytes& payload) {
    std::vector<Entry> entries;
    EXPECT_GE(payload.size(), 2u);
    if (payload.size() < 2) return entries;
    std::size_t at = 2;
    // The count is the payload's first word, read again on each pass; entries start after it at
    // byte 2.
    for (unsigned i = 0; i < le::ReadU16(payload.data()); ++i) {
        EXPECT_LE(at + 2, payload.size());
        if (at + 2 > payload.size()) break;
        const std::uint16_t tag = le::ReadU16(payload.data() + at);
        at += 2;
        const std::size_t sizes[] = {1, 2, 4};
        std::size_t size = 0;
        // Size class 3 means a length byte follows the tag, while classes 0, 1 and 2 give fixed
        // sizes of 1, 2 and 4 bytes: 0xC002 reads a length, 0x4C35 takes 2 bytes and 0x8865 takes
        // 4.
        if (tag >> 14 == 3) {
            // at() makes a missing length byte throw instead of reading past the end.
            size = payload.at(at++);
        } else {
            size = sizes[tag >> 14];
        }
        EXPECT_LE(at + size, payload.size());
        // Stop at the first overrun, after recording the failure, rather than read outside the
        // payload.
        if (at + size > payload.size()) break;
        entries.push_back({tag, Bytes(payload.begin() + static_cast<std::ptrdiff_t>(at),
                                      payload.begin() + static_cast<std::ptrdiff_t>(at + size))});
        at += size;
    }
    // Every byte must belong to a counted entry.
    EXPECT_EQ(at, payload.size()) << "bytes after the last entry";
    return entries;
}

std::map<std::uint16_t, Entry> ByProperty(const std::vector<Entry>& entries) {
    std::map<std::uint16_t, Entry> map;
    // Masking with 0x3FFF drops the size class; emplace keeps the first entry when a property
    // repeats.
    for (const Entry& entry : entries) map.emplace(entry.tag & 0x3FFF, entry);
    return map;
}

class PingTest : public SimFixture {
protected:
    std::string DeviceTime() {
        const auto entries = ByProperty(DecodeEntries(Ask(0, kPing, Words({1, 0x0C34})).payload));
        // A missing clock property gives an empty string, so the comparison fails instead of at()
        // throwing.
        return entries.count(0x0C34) ? entries.at(0x0C34).Text() : "";
    }
};

TEST_F(PingTest, AnswersTheConsolesSixTagsInTheTagScheme) {
    config.name = "Frame 7";
    config.deviceClass = "ZAV Rack";
    config.description = "North tunnel";
    config.location = "Plant room";
    Device();
    // 93784 seconds is 86400 + 2·3600 + 3·60 + 4; starting from 12/12/2026 16:39:58, this lands on
    // 13/12/2026 18:43:02.
    clock.AdvanceMs(93784 * 1000);  // up-time 1d 02h 03m 04s
    const Reply reply = Ask(0, kPing, kConsolePing);
    ASSERT_EQ(reply.status, 0);
    const std::vector<Entry> entries = DecodeEntries(reply.payload);
    ASSERT_EQ(entries.size(), 6u);

    // Texts travel with size class 3 and their terminating zero.
    const struct {
        std::uint16_t tag;
        std::string text;
    } texts[] = {{0xC002, "Frame 7"},
                 {0xC00C, "ZAV Rack"},
                 {0xC821, "North tunnel"},
                 {0xC822, "Plant room"},
                 {0xCC34, "13/12/2026 18:43:02"}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].tag, texts[i].tag);
        EXPECT_EQ(entries[i].Text(), texts[i].text + '\0');
    }
    EXPECT_EQ(entries[5].tag, 0x8865);  // 4-byte value
    // Up-time counts sixteenths of a second, so 93784 seconds give 1500544.
    EXPECT_EQ(entries[5].Number(), 16u * 93784);
}

TEST_F(PingTest, TagSelectionFollowsTheRequest) {
    const struct {
        const char* name;
        Bytes request;
        std::vector<std::uint16_t> answered;  // properties, in reply order
    } cases[] = {
        {"unknown tags are skipped", Words({3, 0x0421, 0x0822, 0x0001}), {0x0822}},
        {"size class bits in the request are ignored",
         Words({2, 0xC002, 0x8865}),
         {0x0002, 0x0865}},
        {"order of the request is kept", Words({2, 0x0865, 0x000C}), {0x0865, 0x000C}},
        {"count 0 asks for nothing", Words({0}), {}},
        {"no payload asks for everything", {}, {0x0002, 0x000C, 0x0821, 0x0822, 0x0C34, 0x0865}},
        {"bytes after the counted tags are ignored", Words({1, 0x0002, 0x0822}), {0x0002}},
    };
    for (const auto& c : cases) {
        // Each case gives the properties that come back and their order; the size class of each
        // answered tag is masked off.
        const Reply reply = Ask(0, kPing, c.request);
        EXPECT_EQ(reply.status, 0) << c.name;
        std::vector<std::uint16_t> answered;
        for (const Entry& entry : DecodeEntries(reply.payload))
            answered.push_back(entry.tag & 0x3FFF);
        EXPECT_EQ(answered, c.answered) << c.name;
    }
}

TEST_F(PingTest, LongestIdentityTextsStillFitTheConsolesReplyBuffer) {
    // Four 100-character texts, the longest --name the option parser accepts, each of which
    // travels with a length byte and a zero.
    config.name = config.deviceClass = config.description = config.location = std::string(100, 'x');
    const sim::ServeOutcome outcome = Serve({0, kPing, kConsolePing});
    // The data after the header must fit the console's reply buffer.
    EXPECT_LE(outcome.reply.size() - wire::kHeaderSize, sim::kMaxReplyData);
    EXPECT_EQ(DecodeEntries(DecodeReply(outcome.reply)->payload).size(), 6u);
}

TEST_F(PingTest, UpTimeCountsSixteenthsFromStart) {
    Device();
    clock.AdvanceMs(2500);
    const auto entries = DecodeEntries(Ask(0, kPing, Words({1, 0x0865})).payload);
    ASSERT_EQ(entries.size(), 1u);
    // 2500 ms is 2.5 seconds, or 40 sixteenths.
    EXPECT_EQ(entries[0].Number(), 40u);
}

TEST_F(PingTest, SetTimeMessageMovesTheDeviceClock) {
    EXPECT_EQ(DeviceTime(), std::string("12/12/2026 16:39:58") + '\0');
    // 7 December 2026 13:45:58, sent as the console does: a message, no reply.
    RequestFields set{0, kSetProperties, Words({2, 0x4C35, 0x5D87, 0x4C36, 0x6DBD}),
                      wire::Type::Message};
    // A message gets no reply even though it changes the clock.
    EXPECT_TRUE(Serve(set).reply.empty());
    EXPECT_EQ(DeviceTime(), std::string("07/12/2026 13:45:58") + '\0');
    clock.AdvanceMs(10'000);  // the Device clock runs on from the new time
    EXPECT_EQ(DeviceTime(), std::string("07/12/2026 13:46:08") + '\0');
    // The offset is what is stored: going from 12/12 16:39:58 back to 07/12 13:45:58 is 5 days, 2
    // hours and 54 minutes.
    EXPECT_EQ(Device().State().clockOffsetSeconds, -(5 * 86400 + 2 * 3600 + 54 * 60));
}

TEST_F(PingTest, SetPropertiesEdgeCases) {
    const struct {
        const char* name;
        Bytes payload;
        std::uint8_t status;
        const char* time;  // device time afterwards
    } cases[] = {
        {"time only keeps the date", Words({1, 0x4C36, 0x0000}), 0, "12/12/2026 00:00:00"},
        {"date only keeps the time", Words({1, 0x4C35, 0x5D87}), 0, "07/12/2026 16:39:58"},
        {"other properties are ignored", Words({1, 0x4002, 0x1234}), 0, "12/12/2026 16:39:58"},
        {"month 13 is refused", Words({1, 0x4C35, (46 << 9) | (13 << 5) | 1}), 2,
         "12/12/2026 16:39:58"},
        {"30 February is refused", Words({1, 0x4C35, (46 << 9) | (2 << 5) | 30}), 2,
         "12/12/2026 16:39:58"},
        {"hour 24 is refused", Words({1, 0x4C36, 24 << 11}), 2, "12/12/2026 16:39:58"},
        {"a 4-byte date is refused", Words({1, 0x8C35, 0x5D87, 0}), 2, "12/12/2026 16:39:58"},
        {"a bad entry spoils the whole command", Words({2, 0x4C35, 0x5D87, 0x4C36, 0xFFFF}), 2,
         "12/12/2026 16:39:58"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh device for each case, so a refused case cannot pass on the strength of a change
        // that an earlier case made.
        sim::DeviceSimulator device(config, sim::DeviceState{}, clock);
        const auto reply =
            DecodeReply(device.Serve(EncodeRequest({0, kSetProperties, c.payload})).reply);
        ASSERT_TRUE(reply);
        // Status 2 marks a refused value, and the time read afterwards shows that nothing was
        // applied, not even a good date sent before a bad time.
        EXPECT_EQ(reply->status, c.status);
        const auto time =
            DecodeReply(device.Serve(EncodeRequest({0, kPing, Words({1, 0x0C34})})).reply);
        // 0x0C34 is the only tag asked for, so the single entry is the device time.
        EXPECT_EQ(DecodeEntries(time->payload).at(0).Text(), std::string(c.time) + '\0');
    }
}

}  // namespace
}  // namespace simtest
