// Protocol tests run the real protocol core over FakeDeviceLink with frames dispatched on the
// test's thread, and end by checking that nothing leaked: every frame back in the pool, the
// request table full again, nothing pending.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "protocol/device_protocol.h"
#include "tests/support/fake_device_link.h"

inline constexpr std::uint16_t kTestNodeId = 0x8174;
inline constexpr DeviceAddr kTestDevice = MakeDeviceAddr(192, 168, 1, 23);

// What reply handlers saw, in call order.
struct HandlerCall {
    bool hadFrame = false;
    std::uint8_t status = 0;
    std::uint8_t flags = 0;
    std::uint16_t sourceNode = 0;
    std::uint16_t frameLength = 0;
    std::vector<std::uint8_t> payload;
    std::uint8_t contextFirstByte = 0;
    int handlerId = 0;  // which of the recording handlers ran
};

inline std::vector<HandlerCall> handlerCalls;

inline void RecordCall(DeviceFrame* frame, ReplyContext& context, int handlerId) {
    HandlerCall call;
    call.handlerId = handlerId;
    call.contextFirstByte = context.bytes[0];
    if (frame != nullptr) {
        call.hadFrame = true;
        call.status = frame->status;
        call.flags = frame->flags;
        call.sourceNode = frame->sourceNode;
        call.frameLength = frame->frameLength;
        call.payload.assign(frame->payload, frame->payload + PayloadLength(*frame));
    }
    handlerCalls.push_back(call);
}
inline void RecordingHandler(DeviceFrame* frame, ReplyContext& context) {
    RecordCall(frame, context, 1);
}
inline void OtherRecordingHandler(DeviceFrame* frame, ReplyContext& context) {
    RecordCall(frame, context, 2);
}

class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        handlerCalls.clear();
        LocalNodeId = kTestNodeId;
        FakeDeviceLink::UseSynchronousPoster();
    }

    void TearDown() override {
        EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize) << "a frame leaked";
        EXPECT_EQ(RequestTableFreeCount(), kRequestTableSize) << "a request entry leaked";
        EXPECT_EQ(PendingRequestCount(), 0);
    }

    // Sends a request that wants a reply and registers RecordingHandler for it.
    std::uint16_t SendAndRegister(std::uint16_t code = 0x0C0A, DeviceAddr address = kTestDevice,
                                  ReplyHandler handler = RecordingHandler) {
        const std::uint8_t payload[4] = {1, 2, 3, 4};
        const std::uint16_t transaction =
            SendDeviceRequest(0xFFDD, 0, code, kFlagReplyExpected, address, 4, payload);
        EXPECT_NE(transaction, 0);
        EXPECT_EQ(RegisterReplyHandler(address, handler, transaction), 0);
        return transaction;
    }

    FakeDeviceLink link;
};
