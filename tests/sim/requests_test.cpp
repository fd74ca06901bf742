// The reply envelope, and what the simulator does with datagrams that are not proper requests.
#include <functional>
#include <string>

#include "sim/random.h"
#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

class RequestsTest : public SimFixture {};

TEST_F(RequestsTest, ReplyCarriesTheRequestCodeTransactionTargetAndNodeId) {
    config.nodeId = 0x0233;
    // A transaction wider than 16 bits checks that all 32 bits come back.
    const sim::ServeOutcome outcome =
        Serve({0, 0x0010, Words({0}), wire::Type::Request, 0xABCD0102});
    wire::Datagram raw;
    ASSERT_TRUE(wire::Decode(outcome.reply, raw));
    // Replies travel under protocol 0xFF00.
    EXPECT_EQ(raw.protocol, 0xFF00);
    const auto reply = DecodeReply(outcome.reply);
    ASSERT_TRUE(reply);
    // The reply code is the request code with the top bit set: 0x0010 is answered as 0x8010.
    EXPECT_EQ(reply->code, 0x8010);
    EXPECT_EQ(reply->transaction, 0xABCD0102u);
    EXPECT_EQ(reply->status, 0);
    EXPECT_EQ(reply->flags, 0);
    EXPECT_EQ(reply->destNode, 0xFFFF);
    EXPECT_EQ(reply->target, 0);
    // Replies go to any node and carry this Device's node id as their source.
    EXPECT_EQ(reply->sourceNode, 0x0233);
    EXPECT_EQ(reply->param, 0);
    // linkCode and linkTransaction are zero.
    EXPECT_EQ(le::ReadU16(raw.data.data() + 2), 0);
    EXPECT_EQ(le::ReadU16(raw.data.data() + 8), 0);
}

TEST_F(RequestsTest, MalformedDatagramsAreDroppedWithoutReply) {
    // Each case spoils one feature of this well-formed ping.
    const Bytes good = EncodeRequest({0, 0x0010, Words({0})});
    struct Case {
        const char* name;
        std::function<Bytes()> make;
    };
    const Case cases[] = {
        {"empty", [] { return Bytes{}; }},
        {"shorter than the header", [&] { return Bytes(good.begin(), good.begin() + 15); }},
        {"wrong signature",
         [&] {
             Bytes b = good;
             // Byte 3 belongs to the signature.
             b[3] = '2';
             return b;
         }},
        {"one byte more than announced",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }},
        {"one byte less than announced",
         [&] {
             Bytes b = good;
             b.pop_back();
             return b;
         }},
        {"a reply",
         [&] {
             Bytes b = good;
             // Byte 4 is the datagram type, so a reply type and the out-of-range values 0 and 4
             // are all refused.
             b[4] = 3;
             return b;
         }},
        {"type 0",
         [&] {
             Bytes b = good;
             b[4] = 0;
             return b;
         }},
        {"type 4",
         [&] {
             Bytes b = good;
             b[4] = 4;
             return b;
         }},
        {"other protocol",
         [&] {
             Bytes b = good;
             // The protocol word sits at offset 6 and the code word at offset 8.
             le::WriteU16(b.data() + 6, 0xFF01);
             return b;
         }},
        {"code with the reply bit",
         [&] {
             Bytes b = good;
             le::WriteU16(b.data() + 8, 0x8010);
             return b;
         }},
        {"code of class 01",
         [&] {
             Bytes b = good;
             // Codes whose top two bits are not 00 are refused: 0x8010 has 10 there and 0x4010 has
             // 01.
             le::WriteU16(b.data() + 8, 0x4010);
             return b;
         }},
        {"data block of 13 bytes",
         [] {
             // The length word at offset 14 is lowered to 13 and the datagram is shortened to
             // match, so only the block size is wrong.
             Bytes b = EncodeRequest({0, 0x0010, {}});
             b.pop_back();
             le::WriteU16(b.data() + 14, 13);
             return b;
         }},
        {"data block over 1024 bytes",
         [] {
             Bytes b = EncodeRequest({0, 0x0010, Bytes(1011, 0)});
             le::WriteU16(b.data() + 14, 1025);
             b.push_back(0);
             return b;
         }},
    };
    for (const Case& c : cases) {
        // Malformed datagrams get no reply at all, not even an error status.
        const sim::ServeOutcome outcome = Device().Serve(c.make());
        EXPECT_EQ(outcome.kind, sim::ServeOutcome::Kind::Malformed) << c.name;
        EXPECT_TRUE(outcome.reply.empty()) << c.name;
    }
}

TEST_F(RequestsTest, OnlyRequestsForThisNodeOrAnyNodeAreServed) {
    config.nodeId = 0x0101;
    const struct {
        std::uint16_t destNode;
        bool served;
    } cases[] = {{0xFFFF, true}, {0x0000, true}, {0x0101, true}, {0x1234, false}};
    // 0xFFFF and 0x0000 both address any node, while a foreign node id gets no reply.
    for (const auto& c : cases) {
        RequestFields fields{0, 0x0010, Words({0})};
        fields.destNode = c.destNode;
        const sim::ServeOutcome outcome = Serve(fields);
        EXPECT_EQ(!outcome.reply.empty(), c.served) << "destNode " << c.destNode;
    }
}

TEST_F(RequestsTest, MessageIsCarriedOutWithoutReply) {
    Ask(kTargetTests, 0x0C01, Words({0x0100, 8}));
    // Run one test to completion so the reset has something to clear.
    clock.AdvanceMs(config.testMs);
    ASSERT_EQ(Ask(kTargetTests, 0x0C0A, Words({0, 0})).Word(6), 1);  // tests ran

    RequestFields reset{kTargetTests, 0x0C0B, {}, wire::Type::Message};
    const sim::ServeOutcome outcome = Serve(reset);
    EXPECT_EQ(outcome.kind, sim::ServeOutcome::Kind::Served);
    EXPECT_TRUE(outcome.reply.empty());
    // The message's reset took effect, and the count of runs is back to 0.
    EXPECT_EQ(Ask(kTargetTests, 0x0C0A, Words({0, 0})).Word(6), 0);
}

TEST_F(RequestsTest, UnknownCommandsAnswerStatusOneWithoutPayload) {
    const struct {
        std::uint16_t target, code;
    } cases[] = {
        {0x0000, 0x0C00}, {0xFFDD, 0x0010}, {0xFFD8, 0x0C0A}, {0x1234, 0x0C00}, {0xFFD2, 0x0807}};
    // Each pair joins a target and a code that the Device does not serve together; the reply
    // echoes the target and carries status 1 with no payload.
    for (const auto& c : cases) {
        const Reply reply = Ask(c.target, c.code, Words({0, 4}));
        EXPECT_EQ(reply.status, 1) << std::hex << c.target << " " << c.code;
        EXPECT_TRUE(reply.payload.empty());
        EXPECT_EQ(reply.target, c.target);
    }
}

TEST_F(RequestsTest, PayloadsTooShortForTheirCommandAnswerStatusTwo) {
    const struct {
        std::uint16_t target, code;
        Bytes payload;
    } cases[] = {
        {0x0000, 0x0010, Bytes{1}},                // ping: half a count
        {0x0000, 0x0010, Words({3, 0x0002})},      // ping: fewer tags than counted
        {0x0000, 0x0011, Words({1, 0x4C35})},      // set properties: value missing
        {0xFFDD, 0x0C01, Words({0x0100})},         // start test
        {0xFFDD, 0x0C02, Words({0x0100, 8, 18})},  // filtered start test without branch
        {0xFFDD, 0x0C0A, Words({0})},              // read results
        {0xFFD8, 0x0C00, Words({0})},              // block read
        {0xFFD8, 0x0C01, Words({0, 8, 1, 2})},     // block write: 4 of 8 bytes
        {0xFFD2, 0x0C01, Words({0})},              // record write
    };
    // Status 2, not 1: the command is known, but its payload ends before the fields it needs.
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(c.target, c.code, c.payload).status, 2)
            << std::hex << c.target << " " << c.code;
    }
}

// Random requests to every command must never break the simulator (run under the sanitizers)
// nor produce a reply larger than the console's reply buffer.
TEST_F(RequestsTest, RandomRequestsGetBoundedRepliesAndNothingBreaks) {
    // A zero test time keeps started tests from waiting on the clock.
    config.testMs = 0;
    const std::uint16_t targets[] = {0x0000, 0xFFDD, 0xFFD8, 0xFFD2};
    const std::uint16_t codes[] = {0x0010, 0x0011, 0x0807, 0x0C00, 0x0C01, 0x0C02, 0x0C0A, 0x0C0B};
    // A fixed seed makes any failure repeat on the next run.
    sim::SplitMix64 random(99);
    for (int i = 0; i < 5000; ++i) {
        // Payloads of 0 to 63 random bytes.
        Bytes payload(random.Below(64));
        for (auto& byte : payload) byte = static_cast<std::uint8_t>(random.Next());
        // Small offsets and counts now and then, so block commands reach their data paths.
        if (payload.size() >= 4 && random.Below(2) == 0) {
            le::WriteU16(payload.data(), static_cast<std::uint16_t>(random.Below(3000)));
            le::WriteU16(payload.data() + 2, static_cast<std::uint16_t>(random.Below(800)));
        }
        RequestFields fields{targets[random.Below(4)], codes[random.Below(8)], payload};
        const sim::ServeOutcome outcome = Serve(fields);
        // Every datagram here is well formed, so each one must be served and answered.
        ASSERT_EQ(outcome.kind, sim::ServeOutcome::Kind::Served);
        ASSERT_FALSE(outcome.reply.empty());
        ASSERT_LE(outcome.reply.size() - wire::kHeaderSize, sim::kMaxReplyData);
        // Advancing the clock by up to two seconds lets started tests finish between requests.
        clock.AdvanceMs(random.Below(2000));
    }
}

}  // namespace
}  // namespace simtest
