// Placeholder until the UDP transport is built: every call fails.
#include "transport/kvrnet.h"

// Opening always fails, so callers never obtain a handle that the other calls could accept.
std::int32_t KvrNetOpen() { return kKvrNetOpenFailed; }
// Since no handle is ever issued, every call that takes a handle reports a bad handle.
std::int32_t KvrNetRegisterReceiver(std::int32_t, std::uint16_t, KvrNetHook, std::int32_t) {
    return kKvrNetBadHandle;
}
// The void calls have nothing to undo and do nothing.
void KvrNetUnregisterReceiver(std::int32_t, std::int32_t) {}
std::int32_t KvrNetSend(std::int32_t, std::int32_t, const TransportRequest*, std::int32_t) {
    return kKvrNetBadHandle;
}
std::int32_t KvrNetSendWithReply(std::int32_t, std::int32_t, const TransportRequest*,
                                 TransportMessage*, KvrNetHook, std::int32_t) {
    return kKvrNetBadHandle;
}
std::int32_t KvrNetSendMessage(std::int32_t, const TransportMessage*) { return kKvrNetBadHandle; }
void KvrNetClose(std::int32_t) {}
