// Building request frames and choosing the transport call.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/protocol/protocol_fixture.h"

namespace {

using Block = std::vector<std::uint8_t>;

// Each test must leave every frame back in the pool for the fixture's TearDown checks.
class SendPathTest : public ProtocolTest {
protected:
    // Answers every request still waiting so that its reply frame returns to the pool.
    void AnswerOutstanding() {
        // NoReply ends each request that still expects a reply, which returns the reply frame it
        // holds.
        for (std::size_t i = 0; i < link.Requests().size(); ++i) {
            const FakeDeviceLink::Request& r = link.Requests()[i];
            if (r.wantsReply && !r.answered) link.NoReply(i);
        }
    }
};

// The expected block is built as follows: six fixed bytes with flags second, then the target as
// little-endian, then two zero bytes, then LocalNodeId 0x8174 as 0x74 0x81, then param as
// little-endian, then the payload. That makes a 14-byte header before the payload.
TEST_F(SendPathTest, RequestsCarryTheHeaderADeviceExpects) {
    struct Case {
        const char* name;
        std::uint16_t code, target, param;
        std::uint8_t flags;
        Block payload;
    };
    const Case cases[] = {
        {"ping", 0x0010, 0x0000, 0, 2, Block(14, 0x11)},
        {"set time, no reply", 0x0011, 0x0000, 0, 0, Block(10, 0x22)},
        {"reset results, empty", 0x0C0B, 0xFFDD, 0, 0, {}},
        {"param passed on", 0x0C00, 0xFFD8, 0xBEEF, 2, {0, 0, 0x80, 0x0A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.Clear();
        const std::uint16_t transaction =
            SendDeviceRequest(c.target, c.param, c.code, c.flags, kTestDevice,
                              static_cast<std::uint16_t>(c.payload.size()), c.payload.data());
        ASSERT_NE(transaction, 0);
        ASSERT_EQ(link.Requests().size(), 1u);
        const FakeDeviceLink::Request& sent = link.Last();
        // The transport's number is wider than the 16-bit result, so only its low 16 bits are
        // compared.
        EXPECT_EQ(sent.transaction & 0xFFFF, transaction);
        EXPECT_EQ(sent.address, kTestDevice);
        EXPECT_EQ(sent.code, c.code);
        // Only flags 2 makes the transport expect a reply.
        EXPECT_EQ(sent.wantsReply, c.flags == 2);
        Block expected = {0, c.flags, 0, 0, 0xFF, 0xFF};
        le::AppendU16(expected, c.target);
        expected.insert(expected.end(), {0, 0, 0x74, 0x81});  // linkTransaction, LocalNodeId
        le::AppendU16(expected, c.param);
        expected.insert(expected.end(), c.payload.begin(), c.payload.end());
        EXPECT_EQ(sent.dataBlock, expected);
        // Cases share the fixture, so each reply-expecting case is answered before the next one
        // runs.
        AnswerOutstanding();
    }
}

// A 473-byte payload plus the 14-byte header gives 487 bytes, which is 496 - 9. One byte more is
// refused. So is a length of 4 with no payload pointer. Only the first request reaches the link.
TEST_F(SendPathTest, LargestPayloadFillsTheFrameAndOneMoreIsRefused) {
    const Block largest(473, 0x3C);
    ASSERT_NE(SendDeviceRequest(0xFFD8, 0, 0x0C01, 0, kTestDevice, 473, largest.data()), 0);
    // frameLength 496: the data block is everything from header offset 9.
    EXPECT_EQ(link.Last().dataBlock.size(), 496u - 9u);
    EXPECT_EQ(link.Last().payload, largest);

    const Block tooLong(474, 0x3C);
    EXPECT_EQ(SendDeviceRequest(0xFFD8, 0, 0x0C01, 0, kTestDevice, 474, tooLong.data()), 0);
    EXPECT_EQ(SendDeviceRequest(0xFFD8, 0, 0x0C01, 0, kTestDevice, 4, nullptr), 0);
    EXPECT_EQ(link.Requests().size(), 1u);
}

// The transport's number 0x12345 comes back as 0x2345, and 0x30000 comes back as 0, the same value
// as a failed send.
TEST_F(SendPathTest, ResultIsTheLow16BitsOfTheTransportsNumber) {
    struct Case {
        std::uint32_t transportNumber;
        std::uint16_t result;
    };
    // Low 16 bits 0: sent, yet reported as not sent.
    for (const Case c : {Case{0x12345, 0x2345}, Case{0x30000, 0}, Case{0xFFFF, 0xFFFF}}) {
        SCOPED_TRACE(c.transportNumber);
        link.SetNextTransaction(c.transportNumber);
        EXPECT_EQ(SendDeviceRequest(0xFFDD, 0, 0x0C0A, 2, kTestDevice, 0, nullptr), c.result);
        EXPECT_EQ(link.Last().transaction, c.transportNumber);
    }
    // All three sends used flags 2, so each holds a reply frame until answered.
    AnswerOutstanding();
}

// The loop sends ten more times than there are frames, so a frame kept back on any failed send
// would leave the pool short at the end.
TEST_F(SendPathTest, RefusedSendsReturnZeroAndLoseNoFrame) {
    link.SetSendsFail(true);
    for (int i = 0; i < kFramePoolSize + 10; ++i) {
        EXPECT_EQ(SendDeviceRequest(0xFFDD, 0, 0x0C0A, i % 2 == 0 ? 2 : 0, kTestDevice, 0, nullptr),
                  0);
    }
    EXPECT_TRUE(link.Requests().empty());
    EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
}

// With one frame left, a send with flags 2 is refused while a plain send goes out. Once that last
// frame is held too, even a plain send is refused, so exactly one request reaches the link.
TEST_F(SendPathTest, NoFreeFrameMeansNothingIsSent) {
    std::vector<DeviceFrame*> held;
    while (FramePoolFreeCount() > 1) held.push_back(AllocFrame());
    // One frame left: enough for a plain message, not for a request and its reply buffer.
    EXPECT_EQ(SendDeviceRequest(0xFFDD, 0, 0x0C0A, 2, kTestDevice, 0, nullptr), 0);
    EXPECT_NE(SendDeviceRequest(0xFFDD, 0, 0x0C0B, 0, kTestDevice, 0, nullptr), 0);
    held.push_back(AllocFrame());
    EXPECT_EQ(SendDeviceRequest(0xFFDD, 0, 0x0C0B, 0, kTestDevice, 0, nullptr), 0);
    EXPECT_EQ(link.Requests().size(), 1u);
    for (DeviceFrame* frame : held) ReleaseFrame(frame);
}

TEST_F(SendPathTest, SendFrameRefusesUnsendableFramesAndSendsRepliesAsIs) {
    // Builds a frame that SendFrame accepts; each refused case changes one field of it.
    auto frameWith = [](std::uint16_t code, std::uint8_t flags) {
        DeviceFrame* frame = AllocFrame();
        frame->peerAddress = kTestDevice;
        frame->link = 1;
        frame->hold = 0;
        std::memcpy(frame->magic, "KVR", 3);
        frame->protocol = kDeviceProtocolId;
        frame->code = code;
        frame->transaction = 0x0777;
        frame->status = 0;
        frame->flags = flags;
        frame->frameLength = 23;
        return frame;
    };
    struct Case {
        const char* name;
        void (*change)(DeviceFrame&);
        int result;
    };
    const Case refused[] = {
        {"link 2", [](DeviceFrame& f) { f.link = 2; }, -1},
        {"held", [](DeviceFrame& f) { f.hold = 1; }, -1},
        {"length beyond the buffer", [](DeviceFrame& f) { f.frameLength = 497; }, -1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        DeviceFrame* frame = frameWith(0x0C0A, 2);
        c.change(*frame);
        EXPECT_EQ(SendFrame(frame), c.result);
        // The caller releases the frame after SendFrame whether it was refused or sent. The pool
        // check at TearDown only passes if SendFrame keeps none of them.
        ReleaseFrame(frame);
    }
    EXPECT_TRUE(link.Requests().empty());
    EXPECT_EQ(SendFrame(nullptr), -1);

    // A reply-class frame goes out as is, even with flags 2, and keeps its transaction.
    DeviceFrame* reply = frameWith(0x8010, 2);
    EXPECT_EQ(SendFrame(reply), 0);
    ReleaseFrame(reply);
    ASSERT_EQ(link.Requests().size(), 1u);
    EXPECT_FALSE(link.Last().wantsReply);
    EXPECT_EQ(link.Last().transaction, 0x0777u);
    EXPECT_EQ(link.Last().code, 0x8010);
}

}  // namespace
