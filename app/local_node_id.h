// This station's node id: the sourceNode of every request it sends, and the destNode a Device may
// answer to. Built from the transport handle and this computer's own IPv4 address, with bit 15
// set so that it never equals 0 (any node) or 0x5555 (an unfilled frame).
#pragma once

#include <cstdint>

// 0x8000 + 16 * last octet of the host address + ((4 + handle, when the handle is not negative)
// modulo 16), the sum taken in 16 bits.
std::uint16_t ComputeLocalNodeId(std::int32_t transportHandle, std::uint8_t hostLastOctet);

// Last octet of the first IPv4 address the host name resolves to; 0 when any step fails.
std::uint8_t HostAddressLastOctet();
