// Inside view of the frame pool for the send and receive paths and for inspection.
#pragma once

#include <cstdint>

#include "protocol/device_protocol.h"
#include "protocol/item_pool.h"
#include "transport/kvrnet.h"

// Data bytes a send-with-reply's reply buffer holds: a frame's 496-byte image less the 26 bytes
// of a reply record. Longer replies arrive cut to this.
inline constexpr std::uint16_t kReplyCapacity = kFrameBufferSize - kFrameBookkeepingSize - 26;
static_assert(kReplyCapacity == 470);

const ItemPool& FramePool();
// The hook InitFramePool stored; nullptr before.
ReceiveHook InstalledReceiveHook();

// A send-with-reply lends the transport one pool frame: its last kReplyCapacity bytes are the
// reply buffer, and the frame's reply record (one per frame, kept beside the pool because a
// record with 64-bit references is wider than 26 bytes) describes it.
TransportMessage* ReplyRecordOf(DeviceFrame* frame);
std::uint8_t* ReplyBufferOf(DeviceFrame* frame);
// The frame a reply record belongs to; nullptr when the record is no pool frame's.
DeviceFrame* FrameOfReplyRecord(const TransportMessage* record);
