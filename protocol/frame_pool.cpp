// The pool of 50 message frames and the transaction counter.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "protocol/device_protocol.h"
#include "protocol/frame_pool.h"

namespace {

// frames, frameItems and replyRecords share one index: item i's element is frames[i], and
// replyRecords[i] is frame i's reply record.
DeviceFrame frames[kFramePoolSize];
PoolItem frameItems[kFramePoolSize];
TransportMessage replyRecords[kFramePoolSize];
// Fields in ItemPool order; the counts stay zero until InitFramePool, and PoolInit copies the tag
// into every item's label.
ItemPool framePool = {nullptr, kPoolNone, kPoolNone, 0, 0, 0, 0, {'F', 'M', 'Q', ' '}, 0, 0};

// Atomic because the transport thread reads it through InstalledReceiveHook.
std::atomic<ReceiveHook> receiveHook{nullptr};

// Window thread only.
std::uint16_t transactionCounter = 1;

// Index of a pool frame, or -1 for any other pointer.
int FrameIndex(const void* frame) {
    // The subtraction is unsigned, so a pointer below frames wraps to a huge offset and the single
    // size test rejects both sides. A pointer one byte into frame 3 fails the modulo test.
    const auto offset =
        reinterpret_cast<std::uintptr_t>(frame) - reinterpret_cast<std::uintptr_t>(&frames[0]);
    if (offset >= sizeof frames || offset % sizeof(DeviceFrame) != 0) return -1;
    return static_cast<int>(offset / sizeof(DeviceFrame));
}

}  // namespace

void InitFramePool(ReceiveHook hook) {
    receiveHook.store(hook);
    transactionCounter = 1;
    PoolInit(framePool, frameItems, kFramePoolSize);
    // Done after PoolInit, which leaves elements as they are.
    for (int i = 0; i < kFramePoolSize; ++i) frameItems[i].element = &frames[i];
}

namespace {

// keep is 0 for AllocFrame and kFrameReserve (12) for unsolicited frames, which then need at least
// 13 free.
DeviceFrame* TakeFrame(std::uint16_t keep) {
    const std::uint16_t index = PoolTake(framePool, keep);
    if (index == kPoolNone) return nullptr;
    DeviceFrame* frame = &frames[index];
    // Overwrites the whole frame so that no byte from its previous use survives.
    std::memset(frame, 0x55, sizeof *frame);
    frame->bufferSize = kFrameBufferSize;
    frame->reserved = 0;
    frame->poolIndex = static_cast<std::uint8_t>(index);
    return frame;
}

}  // namespace

DeviceFrame* AllocFrame() { return TakeFrame(0); }

DeviceFrame* AllocUnsolicitedFrame() { return TakeFrame(kFrameReserve); }

// The frame's own position, not its poolIndex byte, decides which item goes back: a handler
// that scribbles over the bookkeeping cannot make another frame free.
void ReleaseFrame(DeviceFrame* frame) {
    if (frame == nullptr) return;
    const int index = FrameIndex(frame);
    if (index < 0) return;
    PoolRelease(framePool, static_cast<std::uint16_t>(index));
}

std::uint16_t NextTransaction() {
    ++transactionCounter;
    // After 65535 the counter wraps to 0 and is bumped to 1, so 0, which callers read as "not
    // sent", is never returned.
    if (transactionCounter == 0) ++transactionCounter;
    return transactionCounter;
}

const ItemPool& FramePool() { return framePool; }

ReceiveHook InstalledReceiveHook() { return receiveHook.load(); }

TransportMessage* ReplyRecordOf(DeviceFrame* frame) { return &replyRecords[FrameIndex(frame)]; }

std::uint8_t* ReplyBufferOf(DeviceFrame* frame) {
    // The buffer is the frame's last kReplyCapacity bytes, above the header fields that
    // frame_pool.h keeps below it.
    return reinterpret_cast<std::uint8_t*>(frame) + kFrameBufferSize - kReplyCapacity;
}

DeviceFrame* FrameOfReplyRecord(const TransportMessage* record) {
    const auto offset = reinterpret_cast<std::uintptr_t>(record) -
                        reinterpret_cast<std::uintptr_t>(&replyRecords[0]);
    if (offset >= sizeof replyRecords || offset % sizeof(TransportMessage) != 0) return nullptr;
    // The record's index is also its frame's index.
    return &frames[offset / sizeof(TransportMessage)];
}

int FramePoolFreeCount() { return PoolSnapshot(framePool).freeCount; }
