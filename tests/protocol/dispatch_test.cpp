// Replies and their absence reaching the registered handler, through the real receive path.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "protocol/device_protocol.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

using Block = std::vector<std::uint8_t>;

// Target is 0xFFDD. The default destination 0xFFFF is accepted, and the default source 0x1234 is
// not the test's own node.
Block ReplyBlock(std::uint16_t destNode = 0xFFFF, std::uint16_t sourceNode = 0x1234,
                 const Block& payload = {}) {
    return FakeDeviceLink::DeviceDataBlock(0, 0, destNode, 0xFFDD, sourceNode, payload);
}

class DispatchTest : public ProtocolTest {};

TEST_F(DispatchTest, ReplyReachesHandlerOnceWithItsFields) {
    SendAndRegister();
    // Flags and source node come after the payload; the handler must see both as given.
    link.Reply(0, 0, {9, 8, 7}, kFlagMoreFollows, 0x2222);

    ASSERT_EQ(handlerCalls.size(), 1u);
    const HandlerCall& call = handlerCalls[0];
    EXPECT_TRUE(call.hadFrame);
    EXPECT_EQ(call.status, 0);
    EXPECT_EQ(call.flags, kFlagMoreFollows);
    EXPECT_EQ(call.sourceNode, 0x2222);
    // 23 bytes of frame header plus the 3 payload bytes; 23 is also the bare frame length used in
    // the drop test.
    EXPECT_EQ(call.frameLength, 23 + 3);
    EXPECT_EQ(call.payload, (Block{9, 8, 7}));
}

TEST_F(DispatchTest, ErrorStatusReachesHandlerWithTheFrame) {
    SendAndRegister();
    link.Reply(0, 3, {});

    ASSERT_EQ(handlerCalls.size(), 1u);
    EXPECT_TRUE(handlerCalls[0].hadFrame);
    EXPECT_EQ(handlerCalls[0].status, 3);
}

TEST_F(DispatchTest, TimeoutReachesHandlerOnceAndLateReplyIsDropped) {
    // NoReply ends the entry with no frame. The reply that arrives after it finds nothing
    // registered.
    const std::uint16_t transaction = SendAndRegister(0x0C0A);
    link.NoReply(0);
    ASSERT_EQ(handlerCalls.size(), 1u);
    EXPECT_FALSE(handlerCalls[0].hadFrame);

    link.Receive(kTestDevice, 0x8C0A, transaction, ReplyBlock());
    EXPECT_EQ(handlerCalls.size(), 1u);
}

TEST_F(DispatchTest, DestinationNodeDecidesWhetherTheReplyIsDispatched) {
    struct Case {
        std::uint16_t destNode;
        bool dispatched;
    };
    // Destination 0xFFFF, 0 and the test's own node are accepted; any other node is not.
    const Case cases[] = {{0xFFFF, true}, {0, true}, {kTestNodeId, true}, {0x1234, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destNode);
        handlerCalls.clear();
        link.Clear();
        const std::uint16_t transaction = SendAndRegister();
        // As a late reply it is dispatched, or dropped with the entry still pending.
        link.Receive(kTestDevice, 0x8C0A, transaction, ReplyBlock(c.destNode));
        EXPECT_EQ(handlerCalls.size(), c.dispatched ? 1u : 0u);
        EXPECT_EQ(PendingRequestCount(), c.dispatched ? 0 : 1);
        // As the completion of the send it always ends the request, without the frame when the
        // reply is for another node.
        if (c.dispatched) {
            link.NoReply(0);  // gives the reply buffer back; nobody waits any more
            EXPECT_EQ(handlerCalls.size(), 1u);
            continue;
        }
        // The completion carries the other node as destination, so the request ends with no frame.
        link.Reply(0, 0, {}, 0, 0x1234, c.destNode);
        ASSERT_EQ(handlerCalls.size(), 1u);
        EXPECT_FALSE(handlerCalls[0].hadFrame);
    }
}

// Matching needs the peer address as well as the transaction. A right transaction from another
// address is ignored, and the real completion still ends the request.
TEST_F(DispatchTest, ReplyFromAnotherAddressIsNotMatched) {
    const std::uint16_t transaction = SendAndRegister();
    link.Receive(MakeDeviceAddr(192, 168, 1, 24), 0x8C0A, transaction, ReplyBlock());
    EXPECT_TRUE(handlerCalls.empty());

    link.Reply(0, 0, {});
    EXPECT_EQ(handlerCalls.size(), 1u);
}

// Posts nothing: counts what ForwardToWindow would have posted and hands it back.
std::vector<DeviceFrame*> posted;
void CollectingPoster(DeviceFrame* frame) { posted.push_back(frame); }

// A frame whose source is the test's own node is dropped, and its frame goes back to the pool. A
// frame from another node is handed to the poster.
TEST_F(DispatchTest, OwnFrameComingBackIsReleasedBeforePosting) {
    posted.clear();
    SetWindowPoster(CollectingPoster);

    link.Receive(kTestDevice, 0x0C0A, 5, ReplyBlock(0xFFFF, kTestNodeId));
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);

    link.Receive(kTestDevice, 0x0C0A, 5, ReplyBlock(0xFFFF, 0x1234));
    ASSERT_EQ(posted.size(), 1u);
    // Processing the posted frame gives it back, so the pool is full when the test ends.
    ProcessFrame(posted[0]);
}

// Returns 2 both for a null frame and when no poster is installed. The frame then stays with the
// caller, which must release it.
TEST_F(DispatchTest, ForwardToWindowLeavesTheFrameToTheCallerWhenItCannotPost) {
    EXPECT_EQ(ForwardToWindow(nullptr), 2);

    SetWindowPoster(nullptr);
    DeviceFrame* frame = AllocFrame();
    ASSERT_NE(frame, nullptr);
    frame->sourceNode = 0x1234;
    EXPECT_EQ(ForwardToWindow(frame), 2);
    ReleaseFrame(frame);
}

TEST_F(DispatchTest, EleventhRegistrationIsRefusedAndItsReplyDropped) {
    std::vector<std::uint16_t> transactions;
    for (int i = 0; i < kRequestTableSize; ++i) transactions.push_back(SendAndRegister());

    // A non-zero result means the request went out. It is recorded at index kRequestTableSize,
    // after the ones that filled the table.
    const std::uint16_t eleventh =
        SendDeviceRequest(0xFFDD, 0, 0x0C0A, kFlagReplyExpected, kTestDevice, 0, nullptr);
    ASSERT_NE(eleventh, 0);
    // With every slot taken, registration returns 1 and nothing is stored for this transaction.
    EXPECT_EQ(RegisterReplyHandler(kTestDevice, RecordingHandler, eleventh), 1);

    // The reply to the extra request finds no entry and is dropped.
    link.Reply(kRequestTableSize, 0, {});
    EXPECT_TRUE(handlerCalls.empty());

    // The entries that fill the table still end normally, one handler call each.
    for (int i = 0; i < kRequestTableSize; ++i) link.NoReply(static_cast<std::size_t>(i));
    EXPECT_EQ(handlerCalls.size(), static_cast<std::size_t>(kRequestTableSize));
}

// Two handlers share one address and transaction. The first answer goes to the later registration
// (id 2) and the second answer to the earlier one.
TEST_F(DispatchTest, EqualAddressAndTransactionAreServedNewestFirst) {
    const std::uint16_t transaction = SendAndRegister(0x0C0A, kTestDevice, RecordingHandler);
    ASSERT_EQ(RegisterReplyHandler(kTestDevice, OtherRecordingHandler, transaction), 0);

    link.Reply(0, 0, {});
    link.Receive(kTestDevice, 0x8C0A, transaction, ReplyBlock());

    ASSERT_EQ(handlerCalls.size(), 2u);
    EXPECT_EQ(handlerCalls[0].handlerId, 2);
    EXPECT_EQ(handlerCalls[1].handlerId, 1);
}

TEST_F(DispatchTest, DataBlockOf487BytesIsAcceptedAnd488Ignored) {
    struct Case {
        std::size_t payloadBytes;
        bool dispatched;
    };
    // 473 payload bytes plus 14 block-header bytes make a 487-byte block, and the frame is 9 + 487
    // = 496 bytes. One more byte is refused by the receive path.
    for (const Case c : {Case{473, true}, Case{474, false}}) {
        SCOPED_TRACE(c.payloadBytes);
        handlerCalls.clear();
        const std::uint16_t transaction = SendAndRegister();
        // Delivered as an ordinary received message: the reply buffer of a send-with-reply is
        // smaller than the largest block the receive path takes.
        link.Receive(kTestDevice, 0x8C0A, transaction,
                     ReplyBlock(0xFFFF, 0x1234, Block(c.payloadBytes, 0xA5)));
        ASSERT_EQ(handlerCalls.size(), c.dispatched ? 1u : 0u);
        if (c.dispatched) {
            EXPECT_EQ(handlerCalls[0].frameLength, 496);
            EXPECT_EQ(handlerCalls[0].payload, Block(473, 0xA5));
        }
        // Ends the newest request, so each iteration leaves the table empty.
        link.NoReply(link.Requests().size() - 1);
    }
}

// The reply buffer holds 9 + 470 bytes of frame. 14 of those bytes are block header, so only the
// first 456 of the 470 payload bytes arrive.
TEST_F(DispatchTest, ReplyLongerThanTheReplyBufferArrivesCut) {
    SendAndRegister();
    Block payload(470);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
    link.Reply(0, 0, payload);

    ASSERT_EQ(handlerCalls.size(), 1u);
    EXPECT_EQ(handlerCalls[0].frameLength, 470 + 9);
    EXPECT_EQ(handlerCalls[0].payload, Block(payload.begin(), payload.begin() + 470 - 14));
}

// For link types 2 and 6 the code is read little-endian from block bytes 2–3 and the transaction
// from bytes 8–9. The entry is matched on the link address, which is carried in the record's code
// field.
TEST_F(DispatchTest, LinksTwoAndSixTakeCodeAndTransactionFromTheDataBlock) {
    for (const std::int32_t linkType : {2, 6}) {
        SCOPED_TRACE(linkType);
        handlerCalls.clear();
        const DeviceAddr linkAddress = 0x0042;
        ASSERT_EQ(RegisterReplyHandler(linkAddress, RecordingHandler, 0x0777), 0);
        Block block = ReplyBlock();
        block[2] = 0x0A;  // linkCode 0x8C0A: a reply
        block[3] = 0x8C;
        block[8] = 0x77;  // linkTransaction 0x0777
        block[9] = 0x07;
        // The record's code field carries the link address; its transaction is not used.
        link.Receive(MakeDeviceAddr(10, 0, 0, 1), linkAddress, 0x1111, block, linkType);
        EXPECT_EQ(handlerCalls.size(), 1u);
    }
}

// Each case spoils one field of a frame that would otherwise match the pending request. The frame
// must be dropped without a handler call and returned to the pool.
TEST_F(DispatchTest, FramesThatAreNoRepliesForUsAreDropped) {
    struct Case {
        const char* name;
        void (*spoil)(DeviceFrame&);
    };
    const Case cases[] = {
        {"wrong magic", [](DeviceFrame& f) { f.magic[2] = 'X'; }},
        {"wrong protocol", [](DeviceFrame& f) { f.protocol = 0xFF01; }},
        {"class 01", [](DeviceFrame& f) { f.code = 0x4C0A; }},
        {"class 11", [](DeviceFrame& f) { f.code = 0xCC0A; }},
        {"request from the Device", [](DeviceFrame& f) { f.code = 0x0C0A; }},
        {"other node", [](DeviceFrame& f) { f.destNode = 0x8175; }},
    };
    const std::uint16_t transaction = SendAndRegister();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceFrame* frame = AllocFrame();
        ASSERT_NE(frame, nullptr);
        std::memcpy(frame->magic, "KVR", 3);
        frame->protocol = kDeviceProtocolId;
        frame->code = 0x8C0A;
        frame->transaction = transaction;
        frame->peerAddress = kTestDevice;
        frame->destNode = 0xFFFF;
        frame->frameLength = 23;
        c.spoil(*frame);
        ProcessFrame(frame);
        EXPECT_TRUE(handlerCalls.empty());
        EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize - 1);  // one lent as reply buffer
    }
    // Ends the request, which gives back the frame lent as its reply buffer.
    link.NoReply(0);
}

// A paged transfer: the handler asks for the next page while its own entry is being served.
int pagesWanted = 0;
// A null frame or a reply without more-follows ends the chain. Otherwise the handler sends and
// registers the next request from inside its own dispatch.
void PagingHandler(DeviceFrame* frame, ReplyContext&) {
    ++pagesWanted;
    if (frame == nullptr || !(frame->flags & kFlagMoreFollows)) return;
    const std::uint16_t next =
        SendDeviceRequest(0xFFD8, 0, 0x0C00, kFlagReplyExpected, kTestDevice, 0, nullptr);
    RegisterReplyHandler(kTestDevice, PagingHandler, next);
}

TEST_F(DispatchTest, HandlerMaySendAndRegisterTheNextPage) {
    pagesWanted = 0;
    const std::uint16_t first =
        SendDeviceRequest(0xFFD8, 0, 0x0C00, kFlagReplyExpected, kTestDevice, 0, nullptr);
    ASSERT_EQ(RegisterReplyHandler(kTestDevice, PagingHandler, first), 0);

    // When the first reply is handled, the next request is already out. Only it stays pending,
    // because the answered entry is removed.
    link.Reply(0, 0, {1}, kFlagMoreFollows);
    ASSERT_EQ(link.Requests().size(), 2u);
    EXPECT_EQ(PendingRequestCount(), 1);
    link.Reply(1, 0, {2}, kFlagMoreFollows);
    link.Reply(2, 0, {3}, 0);

    EXPECT_EQ(pagesWanted, 3);
    EXPECT_EQ(link.Requests().size(), 3u);
}

// An entry registered with no handler is simply consumed by its reply.
TEST_F(DispatchTest, EntryWithoutHandlerIsOnlyConsumedAndContextIsHandedBack) {
    const std::uint16_t silent =
        SendDeviceRequest(0xFFDD, 0, 0x0C0B, kFlagReplyExpected, kTestDevice, 0, nullptr);
    ASSERT_EQ(RegisterReplyHandler(kTestDevice, nullptr, silent), 0);
    link.Reply(0, 0, {});
    EXPECT_EQ(PendingRequestCount(), 0);

    const std::uint16_t withContext =
        SendDeviceRequest(0xFFDD, 0, 0x0C0A, kFlagReplyExpected, kTestDevice, 0, nullptr);
    // With a context, the handler sees its first byte 0x5A; without one, the first byte it sees is
    // 0.
    const ReplyContext context = {{0x5A, 1, 2, 3, 4, 5, 6, 7}};
    ASSERT_EQ(RegisterReplyHandler(kTestDevice, RecordingHandler, withContext, &context), 0);
    const std::uint16_t withoutContext =
        SendDeviceRequest(0xFFDD, 0, 0x0C0A, kFlagReplyExpected, kTestDevice, 0, nullptr);
    ASSERT_EQ(RegisterReplyHandler(kTestDevice, RecordingHandler, withoutContext), 0);
    link.NoReply(1);
    link.NoReply(2);

    ASSERT_EQ(handlerCalls.size(), 2u);
    EXPECT_EQ(handlerCalls[0].contextFirstByte, 0x5A);
    EXPECT_EQ(handlerCalls[1].contextFirstByte, 0);
}

}  // namespace
