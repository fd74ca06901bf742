// The datagram format every peer of the Device network speaks (console, Device, test clients).
// All multi-byte fields are little-endian; see docs/wire-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "transport/little_endian.h"

namespace wire {

inline constexpr std::uint8_t kSignature[4] = {'K', 'V', 'N', '1'};
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kMaxData = 1024;
inline constexpr std::size_t kMaxDatagram = kHeaderSize + kMaxData;
inline constexpr std::uint16_t kDeviceProtocol = 0xFF00;
inline constexpr std::uint16_t kDefaultDevicePort = 65280;
inline constexpr std::uint16_t kReplyBit = 0x8000;

enum class Type : std::uint8_t { Message = 1, Request = 2, Reply = 3 };

struct Datagram {
    Type type = Type::Message;
    std::uint16_t protocol = kDeviceProtocol;
    std::uint16_t code = 0;
    std::uint32_t transaction = 0;
    std::span<const std::uint8_t> data;  // the message image from header offset 9 on
};

// Writes the datagram into out; returns the number of bytes written, or 0 when out is too
// small or the data block is longer than kMaxData.
std::size_t Encode(const Datagram& datagram, std::span<std::uint8_t> out);

// Why a received datagram is malformed, in the order the checks run.
enum class Defect : std::uint8_t {
    None,
    TooShort,        // fewer than kHeaderSize bytes
    BadSignature,    // not "KVN1"
    BadType,         // type not 1..3
    DataTooLong,     // n above kMaxData
    LengthMismatch,  // received length is not kHeaderSize + n
};

// The first defect of bytes as a datagram, or Defect::None when Decode accepts it.
Defect Check(std::span<const std::uint8_t> bytes);

// Checks signature, type, declared length against the received length and the kMaxData limit.
// On success the returned datagram's data refers into bytes. Anything malformed is rejected.
bool Decode(std::span<const std::uint8_t> bytes, Datagram& datagram);

}  // namespace wire
