/*
 * Derives this station's 16-bit node id from the transport handle and the last octet of the host's
 * first IPv4 address.
 */
#include "app/local_node_id.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::uint16_t ComputeLocalNodeId(std::int32_t transportHandle, std::uint8_t hostLastOctet) {
    std::uint16_t base = 4;
    if (transportHandle >= 0) base = static_cast<std::uint16_t>(base + transportHandle);
    // With handle 3 and octet 10 this gives 0x8000 + 160 + 7 = 0x80A7. The largest possible sum,
    // 0x8000 + 4080 + 15 = 0x8FFF, stays within 16 bits.
    return static_cast<std::uint16_t>(0x8000 + 16 * hostLastOctet + base % 16);
}

std::uint8_t HostAddressLastOctet() {
    char name[60] = {};
    if (gethostname(name, sizeof name - 1) != 0) return 0;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return 0;
    std::uint8_t last = 0;
    if (found->ai_addr != nullptr && found->ai_addr->sa_family == AF_INET) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        // s_addr is in network order: the last octet is the last byte in memory.
        last = reinterpret_cast<const std::uint8_t*>(&address->sin_addr.s_addr)[3];
    }
    freeaddrinfo(found);
    return last;
}
