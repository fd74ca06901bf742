/*
 * Converts between a Datagram and its bytes: a 16-byte little-endian header (signature at 0, type
 * at 4, a zero byte at 5, protocol at 6, code at 8, transaction at 10, data length at 14) and then
 * the data. Decode only reads fields after Check has passed, so it never reads past the received
 * bytes.
 */
#include "transport/wire.h"

#include <cstring>

namespace wire {

std::size_t Encode(const Datagram& datagram, std::span<std::uint8_t> out) {
    const std::size_t n = datagram.data.size();
    // Example: 10 data bytes need at least 26 bytes of out, and 26 is returned.
    if (n > kMaxData || out.size() < kHeaderSize + n) return 0;
    std::uint8_t* p = out.data();
    std::memcpy(p, kSignature, 4);
    p[4] = static_cast<std::uint8_t>(datagram.type);
    p[5] = 0;
    le::WriteU16(p + 6, datagram.protocol);
    le::WriteU16(p + 8, datagram.code);
    le::WriteU32(p + 10, datagram.transaction);
    le::WriteU16(p + 14, static_cast<std::uint16_t>(n));
    if (n != 0) std::memcpy(p + kHeaderSize, datagram.data.data(), n);
    return kHeaderSize + n;
}

Defect Check(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) return Defect::TooShort;
    const std::uint8_t* p = bytes.data();
    if (std::memcmp(p, kSignature, 4) != 0) return Defect::BadSignature;
    if (p[4] < 1 || p[4] > 3) return Defect::BadType;
    const std::size_t n = le::ReadU16(p + 14);
    if (n > kMaxData) return Defect::DataTooLong;
    // Extra trailing bytes are rejected as well as missing ones.
    if (bytes.size() != kHeaderSize + n) return Defect::LengthMismatch;
    return Defect::None;
}

bool Decode(std::span<const std::uint8_t> bytes, Datagram& datagram) {
    if (Check(bytes) != Defect::None) return false;
    const std::uint8_t* p = bytes.data();
    const std::size_t n = le::ReadU16(p + 14);
    datagram.type = static_cast<Type>(p[4]);
    datagram.protocol = le::ReadU16(p + 6);
    datagram.code = le::ReadU16(p + 8);
    datagram.transaction = le::ReadU32(p + 10);
    // The span points into bytes, so those bytes must outlive the datagram.
    datagram.data = bytes.subspan(kHeaderSize, n);
    return true;
}

}  // namespace wire
