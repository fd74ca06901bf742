// The link to the network transport: one handle and one receiver registration, held for the run.
#include <atomic>

#include "protocol/device_protocol.h"
#include "protocol/transport_binding.h"

alignas(std::atomic_ref<std::uint16_t>::required_alignment) std::uint16_t LocalNodeId = 0;

void SetLocalNodeId(std::uint16_t nodeId) {
    std::atomic_ref<std::uint16_t>(LocalNodeId).store(nodeId, std::memory_order_relaxed);
}

namespace {

std::int32_t linkHandle = -1;
std::int32_t receiverRegistration = -1;

}  // namespace

void OpenDeviceLink(std::uint8_t linkType, std::uint8_t linkSub) {
    if (linkType != 1 || linkSub != 0) return;
    const TransportBackend& transport = Transport();
    if (linkHandle < 0) linkHandle = transport.open();
    // Tried even when the open failed; the transport then refuses it with the negative handle.
    if (receiverRegistration < 0) {
        receiverRegistration = transport.registerReceiver(linkHandle, kDeviceProtocolId,
                                                          OnTransportReceive, kNetworkLink);
    }
}

void CloseDeviceLink() {
    const TransportBackend& transport = Transport();
    if (receiverRegistration >= 0) transport.unregisterReceiver(linkHandle, receiverRegistration);
    if (linkHandle >= 0) transport.close(linkHandle);
    receiverRegistration = -1;
    linkHandle = -1;
}

std::int32_t DeviceLinkHandle() { return linkHandle; }
