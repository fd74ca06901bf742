/*
 * Keeps the transport table in use behind an atomic pointer that starts at the UDP table; each
 * Transport() call reads it afresh.
 */
#include "protocol/transport_binding.h"

#include <atomic>

namespace {

const TransportBackend udpBackend = {
    KvrNetOpen,  KvrNetRegisterReceiver, KvrNetUnregisterReceiver,
    KvrNetSend,  KvrNetSendWithReply,    KvrNetSendMessage,
    KvrNetClose,
};

std::atomic<const TransportBackend*> current{&udpBackend};

}  // namespace

const TransportBackend& DefaultTransportBackend() { return udpBackend; }

void SetTransportBackend(const TransportBackend* backend) {
    // Null puts the UDP table back, so Transport() never dereferences a null pointer.
    current.store(backend != nullptr ? backend : &udpBackend);
}

const TransportBackend& Transport() { return *current.load(); }
