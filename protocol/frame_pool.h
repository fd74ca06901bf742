// Inside view of the frame pool for the send and receive paths and for inspection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/device_protocol.h"
#include "protocol/item_pool.h"
#include "transport/kvrnet.h"

// Data bytes a send-with-reply's reply buffer holds: a frame's 496-byte image less the 26 bytes
// of a reply record. Longer replies arrive cut to this.
inline constexpr std::uint16_t kReplyCapacity = kFrameBufferSize - kFrameBookkeepingSize - 26;
static_assert(kReplyCapacity == 470);
static_assert(offsetof(DeviceFrame, code) + sizeof(DeviceFrame::code) <=
              kFrameBufferSize - kReplyCapacity);

// Frames kept back from unsolicited messages, so that a flood from any host cannot starve our own
// requests: a full request table's 10 reply buffers (a completion reuses its reply buffer, so it
// needs no frame of its own), the request frame being built, and one more reply buffer lent by a
// handler that sends while its own entry is still being served: 10 + 1 + 1 = 12. Unsolicited
// messages therefore hold at most 38 of the 50 frames.
inline constexpr std::uint16_t kFrameReserve = kRequestTableSize + 2;
static_assert(kFrameReserve < kFramePoolSize);

// A frame for an unsolicited message: nullptr unless more than kFrameReserve frames are free.
DeviceFrame* AllocUnsolicitedFrame();

const ItemPool& FramePool();
// The hook InitFramePool stored; nullptr before.
ReceiveHook InstalledReceiveHook();

// A send-with-reply lends the transport one pool frame: its last kReplyCapacity bytes are the
// reply buffer, and the frame's reply record (one per frame, kept beside the pool because a
// record with 64-bit references is wider than 26 bytes) describes it. The frame's header, below
// the reply buffer, keeps the request's address, protocol and code meanwhile, and the completion becomes a frame in
// place, so a completion never waits for a free frame.
TransportMessage* ReplyRecordOf(DeviceFrame* frame);
std::uint8_t* ReplyBufferOf(DeviceFrame* frame);
// The frame a reply record belongs to; nullptr when the record is no pool frame's.
DeviceFrame* FrameOfReplyRecord(const TransportMessage* record);
