// The link to the network transport: one handle and one receiver registration, held for the run.
#include "protocol/device_protocol.h"
#include "protocol/transport_binding.h"

std::uint16_t LocalNodeId = 0;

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
