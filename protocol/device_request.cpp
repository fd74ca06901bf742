// The door keeps one slot per request-table entry, at the same index: the entry's context
// carries the index, and the one trampoline registered for every door request finds the
// handler there. An entry dropped without a reply (the table initialised again) leaves at most
// a stale slot, overwritten when that entry is next taken.
#include "protocol/device_request.h"

#include "protocol/request_table.h"

namespace {

struct DoorSlot {
    bool awaited = false;
    RequestOwner owner = nullptr;
    std::uint16_t minReplyPayload = 0;
    ReplyCallback handler;
};

DoorSlot slots[kRequestTableSize];
AwaitObserver awaitObserver = nullptr;
void* awaitObserverContext = nullptr;

void TellAwaitObserver(RequestOwner owner) {
    if (awaitObserver != nullptr) awaitObserver(awaitObserverContext, owner);
}

void Trampoline(DeviceFrame* frame, ReplyContext& context) {
    const std::uint8_t index = context.bytes[0];
    if (index >= kRequestTableSize) return;
    DoorSlot& slot = slots[index];
    if (!slot.awaited) return;  // its owner is gone
    slot.awaited = false;
    // A copy: the handler may send again, and its next request may reuse this slot.
    const ReplyCallback handler = slot.handler;
    // Before the handler: a message box it opens is no longer waiting on the Device.
    TellAwaitObserver(slot.owner);
    handler(DecodeReply(frame, slot.minReplyPayload));
}

bool PayloadFits(const DeviceCommand& command, std::span<const std::uint8_t> payload) {
    return payload.size() >= command.minPayload && payload.size() <= command.maxPayload;
}

std::uint16_t Send(DeviceAddr address, const DeviceCommand& command,
                   std::span<const std::uint8_t> payload) {
    return SendDeviceRequest(command.target, 0, command.code, command.flags, address,
                             static_cast<std::uint16_t>(payload.size()),
                             payload.empty() ? nullptr : payload.data());
}

}  // namespace

std::uint16_t SendAndAwait(DeviceAddr address, const DeviceCommand& command,
                           std::span<const std::uint8_t> payload, RequestOwner owner,
                           ReplyCallback handler) {
    if (command.flags != kFlagReplyExpected || !handler || !PayloadFits(command, payload))
        return kNotSent;
    // The entry the registration below will take; none free means the reply could reach nobody.
    const std::uint16_t index = PoolSnapshot(RequestTablePool()).head;
    if (index == kPoolNone || index >= kRequestTableSize) return kNotSent;

    const std::uint16_t transaction = Send(address, command, payload);
    if (transaction == 0) return kNotSent;
    slots[index] = DoorSlot{true, owner, command.minReplyPayload, handler};
    ReplyContext context{};
    context.bytes[0] = static_cast<std::uint8_t>(index);
    // Cannot fail: nothing between the check and here takes an entry.
    RegisterReplyHandler(address, Trampoline, transaction, &context);
    TellAwaitObserver(owner);
    return transaction;
}

std::uint16_t SendOnly(DeviceAddr address, const DeviceCommand& command,
                       std::span<const std::uint8_t> payload) {
    if (command.flags == kFlagReplyExpected || !PayloadFits(command, payload)) return kNotSent;
    return Send(address, command, payload);
}

void ForgetRequestsOf(RequestOwner owner) {
    for (DoorSlot& slot : slots)
        if (slot.owner == owner) slot.awaited = false;
}

void SetAwaitObserver(AwaitObserver observer, void* context) {
    awaitObserver = observer;
    awaitObserverContext = context;
}

int AwaitedCountOf(RequestOwner owner) {
    int count = 0;
    for (const DoorSlot& slot : slots) count += slot.awaited && slot.owner == owner;
    return count;
}
