// A reply the transport matched to our request always ends it: a reply that cannot be the answer
// runs the handler once without a frame, as a time-out does, and frees its frame and table entry.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/device_protocol.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

using Block = std::vector<std::uint8_t>;

// Replies in these tests carry the request code with the top bit set, so a good reply to 0x0C0A
// has code 0x8C0A, as in the first case below.
constexpr std::uint16_t kRequestCode = 0x0C0A;

// Builds a device data block that names destNode and sourceNode, with 0xFFDD between them and a
// single payload byte 7, so the full block is one byte longer than the 14-byte header the "header
// alone" case keeps.
Block ReplyBlock(std::uint16_t destNode, std::uint16_t sourceNode) {
    return FakeDeviceLink::DeviceDataBlock(0, 0, destNode, 0xFFDD, sourceNode, {7});
}

class DroppedReplyTest : public ProtocolTest {};

// Only the first five cases reach the handler with a frame. The others are dropped but still end
// the request with a frame-less call. Every case must return its frame and table entry.
TEST_F(DroppedReplyTest, EachKindOfReplyEndsTheRequestOnce) {
    struct Case {
        const char* name;
        std::uint16_t protocol;
        std::uint16_t code;
        Block block;
        bool withFrame;
    };
    // The good block goes to destination 0xFFFF from node 0x1234. The cases show that destination
    // 0xFFFF, our own node and node 0 are accepted, while node 0x1234 as destination or our own
    // node as source are refused.
    const Block good = ReplyBlock(0xFFFF, 0x1234);
    const Case cases[] = {
        {"good reply", kDeviceProtocolId, 0x8C0A, good, true},
        {"reply bit missing", kDeviceProtocolId, kRequestCode, good, true},
        {"addressed to our node", kDeviceProtocolId, 0x8C0A, ReplyBlock(kTestNodeId, 0x1234), true},
        {"addressed to node 0", kDeviceProtocolId, 0x8C0A, ReplyBlock(0, 0x1234), true},
        {"header alone", kDeviceProtocolId, 0x8C0A, Block(good.begin(), good.begin() + 14), true},
        {"empty block", kDeviceProtocolId, 0x8C0A, {}, false},
        {"block shorter than its header", kDeviceProtocolId, 0x8C0A,
         Block(good.begin(), good.begin() + 13), false},
        {"another destination node", kDeviceProtocolId, 0x8C0A, ReplyBlock(0x1234, 0x1234), false},
        {"our own node as source", kDeviceProtocolId, 0x8C0A, ReplyBlock(0xFFFF, kTestNodeId),
         false},
        {"another protocol", 0xFF01, 0x8C0A, good, false},
        {"another command's code", kDeviceProtocolId, 0x8C0B, good, false},
        {"a request's code of another command", kDeviceProtocolId, 0x0C0B, good, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the handler log and the link's recorded requests are
        // cleared each time, and request index 0 in ReplyAs is always this case's request.
        handlerCalls.clear();
        link.Clear();
        SendAndRegister(kRequestCode);
        link.ReplyAs(0, c.protocol, c.code, c.block);

        // ASSERT rather than EXPECT: a second call or no call would make the index below
        // meaningless.
        ASSERT_EQ(handlerCalls.size(), 1u);
        EXPECT_EQ(handlerCalls[0].hadFrame, c.withFrame);
        EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
        EXPECT_EQ(RequestTableFreeCount(), kRequestTableSize);
    }
}

// The link is not cleared between rounds, so each reply targets the newest request at index size()
// - 1. Twenty rounds only succeed if every dropped reply freed its table entry.
TEST_F(DroppedReplyTest, TwentyBadRepliesInARowLeaveTheTableUsable) {
    for (int i = 0; i < 20; ++i) {
        SendAndRegister(kRequestCode);
        link.ReplyAs(link.Requests().size() - 1, kDeviceProtocolId, 0x8C0A, {});
    }
    ASSERT_EQ(handlerCalls.size(), 20u);
    for (const HandlerCall& call : handlerCalls) EXPECT_FALSE(call.hadFrame);

    handlerCalls.clear();
    SendAndRegister(kRequestCode);
    // A normal reply after the twenty drops must still arrive with its payload, showing the freed
    // entries can be used again.
    link.Reply(link.Requests().size() - 1, 0, {1, 2});
    ASSERT_EQ(handlerCalls.size(), 1u);
    EXPECT_TRUE(handlerCalls[0].hadFrame);
    EXPECT_EQ(handlerCalls[0].payload, (Block{1, 2}));
}

// Messages that come in through Receive are not matched to a request even though they carry its
// transaction number. Both the 5-byte block and the one for another node are dropped without
// touching the pending request, which only ends at its time-out.
TEST_F(DroppedReplyTest, MalformedUnsolicitedReplyIsStillDropped) {
    const std::uint16_t transaction = SendAndRegister(kRequestCode);
    link.Receive(kTestDevice, 0x8C0A, transaction, Block(5, 0));
    link.Receive(kTestDevice, 0x8C0A, transaction, ReplyBlock(0x1234, 0x1234));
    EXPECT_TRUE(handlerCalls.empty());
    EXPECT_EQ(PendingRequestCount(), 1);
    link.NoReply(0);
    EXPECT_EQ(handlerCalls.size(), 1u);
}

// Posted completions wait here until the test processes them.
std::vector<DeviceFrame*> held;
// Keeps posted frames instead of processing them, so the test decides when ProcessFrame runs.
void HoldingPoster(DeviceFrame* frame) { held.push_back(frame); }

// The reply that names kTestNodeId is accepted when it arrives. The frame is held, and the local
// node id changes before it is processed. The handler must still get the frame, so the match made
// on arrival stands.
TEST_F(DroppedReplyTest, CompletionIsDispatchedEvenIfTheNodeIdChangesBeforeItIsProcessed) {
    held.clear();
    SetWindowPoster(HoldingPoster);
    SendAndRegister(kRequestCode);
    link.Reply(0, 0, {3}, 0, 0x1234, kTestNodeId);
    ASSERT_EQ(held.size(), 1u);

    LocalNodeId = kTestNodeId + 1;  // the reply no longer names this station
    ProcessFrame(held[0]);
    // Restored before the assertions so that a failing ASSERT cannot leave the changed id behind
    // for the checks in TearDown.
    LocalNodeId = kTestNodeId;
    ASSERT_EQ(handlerCalls.size(), 1u);
    EXPECT_TRUE(handlerCalls[0].hadFrame);
}

}  // namespace
