// The network transport the console's protocol layer calls: open a link, register a receive hook
// for a protocol identifier, send (plain, with reply and time-out, or a message as is), close.
// Datagrams on the network follow transport/wire.h; docs/wire-format.md describes both.
//
// Threads: every call may be made from any thread. Hooks run on the link's own receive thread,
// one at a time; a hook must not call KvrNetClose for its own link.
#pragma once

#include <cstdint>

// A request handed to KvrNetSend / KvrNetSendWithReply. The data block is the message image
// from header offset 9 on; the transport has copied what it needs when the call returns.
struct TransportRequest {
    std::uint16_t protocol;
    std::uint16_t code;
    std::uint16_t dataLength;
    const std::uint8_t* data;
    std::uint32_t addressKind;  // kKvrNetAddressIpv4
    std::uint32_t address;      // IPv4 address as a number, first octet most significant
};

// A received message, the result of a send with reply, or a message sent as is.
struct TransportMessage {
    std::uint32_t kind;  // see kKvrNetKind*; for a message sent as is: the frame's status byte
    std::uint16_t protocol;
    std::uint16_t code;
    std::uint16_t transaction;
    std::uint16_t dataLength;    // may exceed dataCapacity for kind 4 (the bytes beyond are cut)
    std::uint16_t dataCapacity;  // room at data when the transport fills the record
    std::uint8_t* data;
    std::uint32_t addressKind;
    std::uint32_t address;  // as in TransportRequest
};

// Called with (link type, record). Runs on the link's receive thread; the record and its data
// are valid for the duration of the call only, except a send-with-reply's own record.
using KvrNetHook = void (*)(std::int32_t linkType, TransportMessage* message);

inline constexpr std::uint32_t kKvrNetAddressIpv4 = 3;

inline constexpr std::uint32_t kKvrNetKindReceived = 0;  // an ordinary received datagram
inline constexpr std::uint32_t kKvrNetKindReply = 3;     // reply within the time-out
inline constexpr std::uint32_t kKvrNetKindReplyCut = 4;  // reply longer than the capacity
inline constexpr std::uint32_t kKvrNetKindNoReply = 5;   // time-out passed, or the link closed

inline constexpr std::int32_t kKvrNetLinkNetwork = 1;

// Failure results (all negative).
inline constexpr std::int32_t kKvrNetBadHandle = -1;
inline constexpr std::int32_t kKvrNetBadArgument = -2;
inline constexpr std::int32_t kKvrNetSendFailed = -3;
inline constexpr std::int32_t kKvrNetBusy = -4;  // too many sends awaiting replies, or receivers
inline constexpr std::int32_t kKvrNetOpenFailed = -5;

// The Device port is 65280 unless KVRNET_DEVICE_PORT names another; it is read here, once.
// Returns a handle >= 0, or kKvrNetOpenFailed.
std::int32_t KvrNetOpen();

// Routes every received datagram of `protocol` that completes no send-with-reply to `hook`,
// called with `linkType`. Returns a registration >= 0.
std::int32_t KvrNetRegisterReceiver(std::int32_t handle, std::uint16_t protocol, KvrNetHook hook,
                                    std::int32_t linkType);

// After this returns the hook is not running and will not be called again (unless this is
// called from inside that hook, which is allowed).
void KvrNetUnregisterReceiver(std::int32_t handle, std::int32_t registration);

// Sends a message that wants no reply. Returns its transaction number (> 0, low 16 bits never 0).
// `flags` and `reserved` are accepted and ignored.
std::int32_t KvrNetSend(std::int32_t handle, std::int32_t flags, const TransportRequest* request,
                        std::int32_t reserved);

// Sends a request and returns its transaction number at once. If (and only if) the result is
// >= 0, `onComplete` is later called exactly once with (`linkType`, `reply`): kind 3 or 4 with the
// reply's fields and up to reply->dataCapacity bytes copied to reply->data, or kind 5 with data
// length 0 when `timeoutMs` passes first or the link is closed. The reply record and its buffer
// belong to the transport until then. A reply that arrives later is an ordinary datagram.
std::int32_t KvrNetSendWithReply(std::int32_t handle, std::int32_t timeoutMs,
                                 const TransportRequest* request, TransportMessage* reply,
                                 KvrNetHook onComplete, std::int32_t linkType);

// Sends a record as is (a reply datagram when its code carries the reply bit 0x8000, else a
// message), keeping its transaction number. Returns >= 0 on success.
std::int32_t KvrNetSendMessage(std::int32_t handle, const TransportMessage* message);

// Completes every outstanding send-with-reply with kind 5, stops and joins the receive thread and
// closes the socket. Nothing of this link runs after it returns.
void KvrNetClose(std::int32_t handle);
