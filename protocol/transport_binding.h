// The protocol core reaches the network only through this table of transport calls. Its default
// is the UDP transport (transport/kvrnet.h); a test puts an in-memory transport underneath by
// installing its own table, and the rest of the protocol code runs unchanged.
#pragma once

#include <cstdint>

#include "transport/kvrnet.h"

struct TransportBackend {
    std::int32_t (*open)();
    std::int32_t (*registerReceiver)(std::int32_t handle, std::uint16_t protocol, KvrNetHook hook,
                                     std::int32_t linkType);
    void (*unregisterReceiver)(std::int32_t handle, std::int32_t registration);
    std::int32_t (*send)(std::int32_t handle, std::int32_t flags, const TransportRequest* request,
                         std::int32_t reserved);
    std::int32_t (*sendWithReply)(std::int32_t handle, std::int32_t timeoutMs,
                                  const TransportRequest* request, TransportMessage* reply,
                                  KvrNetHook onComplete, std::int32_t linkType);
    std::int32_t (*sendMessage)(std::int32_t handle, const TransportMessage* message);
    void (*close)(std::int32_t handle);
};

// Transport records carry an IPv4 address as a number with the first octet most significant;
// a DeviceAddr holds the first octet in its lowest byte. The conversion is its own inverse.
constexpr std::uint32_t ReversedAddress(std::uint32_t address) {
    return (address >> 24) | ((address >> 8) & 0xFF00u) | ((address << 8) & 0xFF0000u) |
           (address << 24);
}

// Every send-with-reply passes this link type; received frames carry the one the transport reports.
inline constexpr std::int32_t kNetworkLink = 1;

// The UDP transport.
const TransportBackend& DefaultTransportBackend();

// Installs `backend` (which must outlive its use); nullptr restores the default. Call it while
// no link is open: a handle from one backend means nothing to another.
void SetTransportBackend(const TransportBackend* backend);

// The backend in use.
const TransportBackend& Transport();
