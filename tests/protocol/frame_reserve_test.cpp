// A flood of unsolicited messages cannot take the frames our own requests need.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/device_protocol.h"
#include "protocol/frame_pool.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

// Completions are processed at once; everything else is held, never processed, until the end.
std::vector<DeviceFrame*> flood;
void FloodHoldingPoster(DeviceFrame* frame) {
    if (frame->origin == kOriginCompletion) {
        ProcessFrame(frame);
    } else {
        flood.push_back(frame);
    }
}

class FrameReserveTest : public ProtocolTest {
protected:
    void SetUp() override {
        ProtocolTest::SetUp();
        flood.clear();
        SetWindowPoster(FloodHoldingPoster);
    }
    void TearDown() override {
        for (DeviceFrame* frame : flood) ReleaseFrame(frame);
        flood.clear();
        ProtocolTest::TearDown();
    }

    void Flood(int messages) {
        const auto block = FakeDeviceLink::DeviceDataBlock(0, 0, 0xFFFF, 0, 0x0202, {1, 2, 3});
        for (int i = 0; i < messages; ++i) {
            link.Receive(MakeDeviceAddr(10, 0, 0, 99), 0x0C0A, static_cast<std::uint16_t>(i),
                         block);
        }
    }
};

TEST_F(FrameReserveTest, FloodStopsAtTheReserve) {
    Flood(1000);
    EXPECT_EQ(flood.size(), static_cast<std::size_t>(kFramePoolSize - kFrameReserve));
    EXPECT_EQ(FramePoolFreeCount(), kFrameReserve);
}

TEST_F(FrameReserveTest, FullRequestTableStillSendsAndCompletesDuringAFlood) {
    Flood(1000);
    for (int i = 0; i < kRequestTableSize; ++i) SendAndRegister();
    Flood(1000);
    for (int i = 0; i < kRequestTableSize; ++i) {
        if (i % 2 == 0) {
            link.Reply(static_cast<std::size_t>(i), 0, {static_cast<std::uint8_t>(i)});
        } else {
            link.NoReply(static_cast<std::size_t>(i));
        }
        Flood(10);
    }
    ASSERT_EQ(handlerCalls.size(), static_cast<std::size_t>(kRequestTableSize));
    for (int i = 0; i < kRequestTableSize; ++i) {
        EXPECT_EQ(handlerCalls[static_cast<std::size_t>(i)].hadFrame, i % 2 == 0) << i;
    }
    EXPECT_EQ(flood.size(), static_cast<std::size_t>(kFramePoolSize - kFrameReserve));
}

// A handler that sends the next request while its own entry is still taken: the reserve covers
// the request frame and the extra reply buffer even with the table full.
void ResendingHandler(DeviceFrame* frame, ReplyContext& context) {
    RecordCall(frame, context, 3);
    EXPECT_NE(SendDeviceRequest(0xFFDD, 0, 0x0C0A, kFlagReplyExpected, kTestDevice, 0, nullptr), 0);
}

TEST_F(FrameReserveTest, HandlerSendingWithTheTableFullFindsFrames) {
    Flood(1000);
    SendAndRegister(0x0C0A, kTestDevice, ResendingHandler);
    for (int i = 1; i < kRequestTableSize; ++i) SendAndRegister();
    link.Reply(0, 0, {});
    ASSERT_EQ(handlerCalls.size(), 1u);
    ASSERT_EQ(link.Requests().size(), static_cast<std::size_t>(kRequestTableSize + 1));
    for (std::size_t i = 1; i < link.Requests().size(); ++i) link.NoReply(i);
}

}  // namespace
