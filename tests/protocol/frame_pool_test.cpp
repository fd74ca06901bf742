// The frame pool of 50 and the transaction counter.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "protocol/frame_pool.h"
#include "protocol/request_table.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

class FramePoolTest : public ProtocolTest {};

// Taking all kFramePoolSize frames drives the low-water mark to 0, and the next take returns
// nullptr.
TEST_F(FramePoolTest, FiftyFramesFilledWith55ThenNone) {
    std::vector<DeviceFrame*> frames;
    for (int i = 0; i < kFramePoolSize; ++i) {
        DeviceFrame* frame = AllocFrame();
        ASSERT_NE(frame, nullptr) << i;
        frames.push_back(frame);
    }
    EXPECT_EQ(AllocFrame(), nullptr);
    EXPECT_EQ(PoolSnapshot(FramePool()).lowWater, 0);

    std::set<std::uint8_t> indices;
    for (DeviceFrame* frame : frames) {
        // Copied out: the frame is packed, and the macros bind references.
        const std::uint16_t bufferSize = frame->bufferSize;
        const std::uint32_t reserved = frame->reserved;
        EXPECT_EQ(bufferSize, 512);
        EXPECT_EQ(reserved, 0u);
        indices.insert(frame->poolIndex);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame);
        for (std::size_t at = 0; at < sizeof(DeviceFrame); ++at) {
            // Three ranges are left out of the fill check: bufferSize up to link, reserved up to
            // origin, and the poolIndex byte. Every other byte of a fresh frame must be 0x55.
            const bool bookkeeping =
                (at >= offsetof(DeviceFrame, bufferSize) && at < offsetof(DeviceFrame, link)) ||
                (at >= offsetof(DeviceFrame, reserved) && at < offsetof(DeviceFrame, origin)) ||
                at == offsetof(DeviceFrame, poolIndex);
            if (!bookkeeping) {
                ASSERT_EQ(bytes[at], 0x55) << "byte " << at;
            }
        }
    }
    // Distinct pool indices show that no frame was handed out twice.
    EXPECT_EQ(indices.size(), static_cast<std::size_t>(kFramePoolSize));
    for (DeviceFrame* frame : frames) ReleaseFrame(frame);
}

// With the pool empty, the frames released first are the only free ones, and they come back in
// release order: 3 and then 7.
TEST_F(FramePoolTest, ReleasedFramesComeBackInReleaseOrder) {
    std::vector<DeviceFrame*> frames;
    for (int i = 0; i < kFramePoolSize; ++i) frames.push_back(AllocFrame());
    ReleaseFrame(frames[3]);
    ReleaseFrame(frames[7]);
    EXPECT_EQ(AllocFrame(), frames[3]);
    EXPECT_EQ(AllocFrame(), frames[7]);
    for (DeviceFrame* frame : frames) ReleaseFrame(frame);
}

// A null pointer and a frame not taken from the pool are both ignored, and the free count stays at
// the pool size.
TEST_F(FramePoolTest, ReleaseIgnoresWhatIsNoTakenPoolFrame) {
    ReleaseFrame(nullptr);
    DeviceFrame stranger{};
    ReleaseFrame(&stranger);
    EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);

    // A handler that scribbles over poolIndex cannot make another, busy frame free.
    DeviceFrame* first = AllocFrame();
    DeviceFrame* second = AllocFrame();
    // After this line both frames claim the same poolIndex. Releasing the first frees only one
    // frame, so the count goes from size - 2 to size - 1. The second frame is still taken and is
    // released at the end.
    first->poolIndex = second->poolIndex;
    ReleaseFrame(first);
    EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize - 1);
    ReleaseFrame(first);  // twice: refused
    EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize - 1);
    ReleaseFrame(second);
}

// The pool tags are "FMQ " and "RRG ". A taken item's label swaps the fourth character for '*'.
TEST_F(FramePoolTest, PoolsCarryTheirTagsAndMarkTakenItems) {
    EXPECT_EQ(std::string(PoolSnapshot(FramePool()).tag, 4), "FMQ ");
    EXPECT_EQ(std::string(PoolSnapshot(RequestTablePool()).tag, 4), "RRG ");
    DeviceFrame* frame = AllocFrame();
    EXPECT_EQ(std::string(PoolItemSnapshot(FramePool(), frame->poolIndex).label, 4), "FMQ*");
    ReleaseFrame(frame);
}

// After InitFramePool, call k returns k + 1. The loop makes calls 2 to 65534, the last of which
// returns 65535. Call 65535 skips 0 and wraps to 1.
TEST_F(FramePoolTest, TransactionCounterWrapsToOneNeverZero) {
    InitFramePool(ForwardToWindow);
    EXPECT_EQ(NextTransaction(), 2);
    std::uint16_t last = 2;
    for (int call = 2; call < 65535; ++call) {
        last = NextTransaction();
        ASSERT_NE(last, 0);
    }
    EXPECT_EQ(last, 65535);
    EXPECT_EQ(NextTransaction(), 1);  // the 65,535th call after start-up
    EXPECT_EQ(NextTransaction(), 2);
}

}  // namespace
