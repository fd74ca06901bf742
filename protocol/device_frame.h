// The message frame every exchange with a Device lives in: a fixed 512-byte buffer from the frame
// pool, 16 bytes of bookkeeping that never leave the program, then the 23-byte message header and
// the payload. Multi-byte fields are little-endian, as on the wire.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "transport/little_endian.h"

static_assert(std::endian::native == std::endian::little, "frames are laid out little-endian");

// IPv4 address as four bytes in written order (first octet in the first byte), read as one word.
using DeviceAddr = std::uint32_t;

constexpr DeviceAddr MakeDeviceAddr(std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                    std::uint8_t d) {
    return static_cast<DeviceAddr>(a) | (static_cast<DeviceAddr>(b) << 8) |
           (static_cast<DeviceAddr>(c) << 16) | (static_cast<DeviceAddr>(d) << 24);
}
constexpr std::uint8_t DeviceAddrOctet(DeviceAddr address, int index) {
    return static_cast<std::uint8_t>(address >> (8 * index));
}

inline constexpr std::uint16_t kFrameBufferSize = 512;
inline constexpr std::uint16_t kFrameBookkeepingSize = 16;
inline constexpr std::uint16_t kMessageHeaderSize = 23;
inline constexpr std::uint16_t kMaxMessageImage = kFrameBufferSize - kFrameBookkeepingSize;  // 496
inline constexpr std::uint16_t kMaxPayload = kMaxMessageImage - kMessageHeaderSize;          // 473
inline constexpr std::uint16_t kMaxDataBlock = kMaxMessageImage - 9;                         // 487
inline constexpr std::uint16_t kDeviceProtocolId = 0xFF00;

// Header flags and code classes.
inline constexpr std::uint8_t kFlagReplyExpected = 2;
inline constexpr std::uint8_t kFlagMoreFollows = 0x80;
inline constexpr std::uint16_t kCodeClassMask = 0xC000;
inline constexpr std::uint16_t kCodeClassRequest = 0x0000;
inline constexpr std::uint16_t kCodeClassReply = 0x8000;

// Where a frame came from (its `origin` byte).
inline constexpr std::uint8_t kOriginReceived = 0;    // an unsolicited message
inline constexpr std::uint8_t kOriginRequest = 1;     // built here as a request
inline constexpr std::uint8_t kOriginCompletion = 2;  // the end of one of our sends-with-reply

#pragma pack(push, 1)
struct DeviceFrame {
    // Bookkeeping.
    DeviceAddr peerAddress;
    std::uint16_t frameLength;  // 23 + payload length; 0 marks a no-reply notice
    std::uint16_t bufferSize;   // always 512
    std::uint8_t link;          // 1 = network
    std::uint8_t hold;
    std::uint32_t reserved;
    std::uint8_t origin;  // see kOrigin*
    std::uint8_t poolIndex;
    // Message image.
    char magic[3];  // "KVR"
    std::uint16_t protocol;
    std::uint16_t code;
    std::uint16_t transaction;
    std::uint8_t status;
    std::uint8_t flags;
    std::uint16_t linkCode;
    std::uint16_t destNode;
    std::uint16_t target;
    std::uint16_t linkTransaction;
    std::uint16_t sourceNode;
    std::uint16_t param;
    std::uint8_t payload[kMaxPayload];
};
#pragma pack(pop)

static_assert(sizeof(DeviceFrame) == kFrameBufferSize);
static_assert(offsetof(DeviceFrame, magic) == kFrameBookkeepingSize);
static_assert(offsetof(DeviceFrame, payload) == kFrameBookkeepingSize + kMessageHeaderSize);

// Start of the message image (the magic) and of the data block (header offset 9, `status`).
inline std::uint8_t* MessageImage(DeviceFrame* frame) {
    return reinterpret_cast<std::uint8_t*>(frame) + kFrameBookkeepingSize;
}
inline std::uint8_t* DataBlock(DeviceFrame* frame) { return MessageImage(frame) + 9; }

// Payload length of a received frame: frameLength - 23, or 0 for a frame shorter than its header.
inline int PayloadLength(const DeviceFrame& frame) {
    return frame.frameLength > kMessageHeaderSize ? frame.frameLength - kMessageHeaderSize : 0;
}
