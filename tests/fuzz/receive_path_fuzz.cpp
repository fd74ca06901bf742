// The datagram codec and the protocol's receive path under arbitrary input. The input is a
// script: send a request, deliver a datagram (a reply completes a waiting send when it matches
// one, as the transport does; anything else goes to the receive hook), time a send out, or let
// the window process a posted frame. After every processed frame the pools must account for
// exactly what is still outstanding; at the end every registered handler ran exactly once and
// everything is free again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "protocol/device_protocol.h"
#include "protocol/transport_binding.h"
#include "transport/wire.h"

namespace {

constexpr std::uint16_t kNodeId = 0x8174;
constexpr DeviceAddr kDevice = MakeDeviceAddr(192, 168, 1, 23);
constexpr DeviceAddr kStranger = MakeDeviceAddr(192, 168, 1, 99);

// A failed check names its line before the fuzzer records the input.
void Check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at %s:%d\n", __FILE__, line);
    std::abort();
}

// One send-with-reply the fake transport waits on.
struct Waiter {
    std::uint32_t transaction;
    std::uint32_t address;  // transport order
    std::uint16_t protocol;
    std::uint16_t code;
    TransportMessage* reply;
    KvrNetHook hook;
    std::int32_t linkType;
};

std::deque<Waiter> waiters;
std::deque<DeviceFrame*> posted;
std::uint32_t nextTransaction = 0x100;
KvrNetHook receiver = nullptr;

// Handler calls per transaction of a registered request.
std::map<std::uint16_t, int> handled;
int registered = 0;

// The transaction travels in the context: a handler called without a frame has no other.
void RecordHandled(DeviceFrame*, ReplyContext& context) {
    std::uint16_t transaction;
    std::memcpy(&transaction, context.bytes, sizeof transaction);
    ++handled[transaction];
}

// Like the network transport: positive numbers that never end in 16 zero bits.
std::uint32_t TakeTransaction() {
    do {
        ++nextTransaction;
    } while ((nextTransaction & 0xFFFF) == 0);
    return nextTransaction;
}

struct Calls {
    static std::int32_t Open() { return 0; }
    static std::int32_t RegisterReceiver(std::int32_t, std::uint16_t, KvrNetHook hook,
                                         std::int32_t) {
        receiver = hook;
        return 0;
    }
    static void UnregisterReceiver(std::int32_t, std::int32_t) { receiver = nullptr; }
    static std::int32_t Send(std::int32_t, std::int32_t, const TransportRequest*, std::int32_t) {
        return static_cast<std::int32_t>(TakeTransaction());
    }
    static std::int32_t SendWithReply(std::int32_t, std::int32_t, const TransportRequest* request,
                                      TransportMessage* reply, KvrNetHook hook,
                                      std::int32_t linkType) {
        const std::uint32_t transaction = TakeTransaction();
        waiters.push_back({transaction, request->address, request->protocol, request->code, reply,
                           hook, linkType});
        return static_cast<std::int32_t>(transaction);
    }
    static std::int32_t SendMessage(std::int32_t, const TransportMessage*) { return 0; }
    static void Close(std::int32_t) {}
};

const TransportBackend backend = {Calls::Open, Calls::RegisterReceiver, Calls::UnregisterReceiver,
                                  Calls::Send, Calls::SendWithReply,    Calls::SendMessage,
                                  Calls::Close};

void QueuePoster(DeviceFrame* frame) { posted.push_back(frame); }

// As the transport completes a waiter: kind 3/4 with the datagram, or 5 with the request's own
// fields and no data.
void Complete(Waiter waiter, const wire::Datagram* datagram) {
    TransportMessage& reply = *waiter.reply;
    reply.transaction = static_cast<std::uint16_t>(waiter.transaction);
    reply.addressKind = kKvrNetAddressIpv4;
    reply.address = waiter.address;
    if (datagram != nullptr) {
        reply.kind =
            datagram->data.size() > reply.dataCapacity ? kKvrNetKindReplyCut : kKvrNetKindReply;
        reply.protocol = datagram->protocol;
        reply.code = datagram->code;
        reply.dataLength = static_cast<std::uint16_t>(datagram->data.size());
        const std::size_t copied = std::min<std::size_t>(datagram->data.size(), reply.dataCapacity);
        if (copied != 0) std::memcpy(reply.data, datagram->data.data(), copied);
    } else {
        reply.kind = kKvrNetKindNoReply;
        reply.protocol = waiter.protocol;
        reply.code = waiter.code;
        reply.dataLength = 0;
    }
    waiter.hook(waiter.linkType, &reply);
}

void Deliver(const std::uint8_t* bytes, std::size_t length, std::uint32_t from) {
    wire::Datagram datagram;
    if (!wire::Decode({bytes, length}, datagram)) return;
    // What was accepted encodes back to the same bytes (the reserved byte is sent as 0).
    std::vector<std::uint8_t> again(wire::kMaxDatagram);
    again.resize(wire::Encode(datagram, again));
    Check(again.size() == length);
    Check(std::memcmp(again.data(), bytes, 5) == 0);
    Check(std::memcmp(again.data() + 6, bytes + 6, length - 6) == 0);

    if (datagram.type == wire::Type::Reply) {
        for (auto it = waiters.begin(); it != waiters.end(); ++it) {
            if (it->transaction == datagram.transaction && it->address == from) {
                const Waiter waiter = *it;
                waiters.erase(it);
                Complete(waiter, &datagram);
                return;
            }
        }
    }
    if (receiver == nullptr || datagram.protocol != kDeviceProtocolId) return;
    TransportMessage message{};
    message.kind = kKvrNetKindReceived;
    message.protocol = datagram.protocol;
    message.code = datagram.code;
    message.transaction = static_cast<std::uint16_t>(datagram.transaction);
    message.dataLength = static_cast<std::uint16_t>(datagram.data.size());
    message.dataCapacity = message.dataLength;
    message.data = const_cast<std::uint8_t*>(datagram.data.data());
    message.addressKind = kKvrNetAddressIpv4;
    message.address = from;
    receiver(kNetworkLink, &message);
}

void ProcessOne() {
    DeviceFrame* frame = posted.front();
    posted.pop_front();
    ProcessFrame(frame);
    // Every frame is either lent to a waiting send or posted and not yet processed.
    Check(FramePoolFreeCount() ==
          kFramePoolSize - static_cast<int>(waiters.size()) - static_cast<int>(posted.size()));
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
};

std::uint32_t TransportAddress(DeviceAddr address) { return ReversedAddress(address); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool opened = [] {
        SetTransportBackend(&backend);
        LocalNodeId = kNodeId;
        SetWindowPoster(QueuePoster);
        InitRequestTable();
        InitFramePool(ForwardToWindow);
        OpenDeviceLink(1, 0);
        return true;
    }();
    (void)opened;
    waiters.clear();
    nextTransaction = 0x100;
    posted.clear();
    handled.clear();
    registered = 0;
    InitRequestTable();
    InitFramePool(ForwardToWindow);

    Reader in{data, size};
    while (in.size != 0) {
        const std::uint8_t op = in.Byte();
        switch (op % 5) {
            case 0: {  // a request wanting a reply, registered when the table has room
                // A code of the reply class is sent as is and completes nothing: no request.
                const auto code = static_cast<std::uint16_t>(in.Word() & ~kCodeClassReply);
                const std::uint16_t transaction =
                    SendDeviceRequest(0xFFDD, 0, code, kFlagReplyExpected, kDevice, 0, nullptr);
                if (transaction == 0) break;
                ReplyContext context{};
                std::memcpy(context.bytes, &transaction, sizeof transaction);
                if (RegisterReplyHandler(kDevice, RecordHandled, transaction, &context) == 0) {
                    handled[transaction] = 0;
                    ++registered;
                }
                break;
            }
            case 1:
            case 2: {  // a datagram from the Device or from another host
                const std::size_t length = std::min<std::size_t>(in.Word() % 1100, in.size);
                Deliver(in.data, length, TransportAddress(op % 5 == 1 ? kDevice : kStranger));
                in.data += length;
                in.size -= length;
                break;
            }
            case 3:  // the oldest waiting send times out
                if (!waiters.empty()) {
                    const Waiter waiter = waiters.front();
                    waiters.pop_front();
                    Complete(waiter, nullptr);
                }
                break;
            default:
                if (!posted.empty()) ProcessOne();
                break;
        }
    }
    while (!waiters.empty()) {
        const Waiter waiter = waiters.front();
        waiters.pop_front();
        Complete(waiter, nullptr);
    }
    while (!posted.empty()) ProcessOne();

    Check(PendingRequestCount() == 0);
    Check(RequestTableFreeCount() == kRequestTableSize);
    Check(FramePoolFreeCount() == kFramePoolSize);
    Check(static_cast<int>(handled.size()) == registered);
    for (const auto& [transaction, calls] : handled) Check(calls == 1);
    return 0;
}
