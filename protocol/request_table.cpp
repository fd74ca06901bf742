// The table of pending requests: who waits for which (address, transaction), newest first.
// Window thread only (the pool primitives lock for themselves).
#include <cstring>

#include "protocol/device_protocol.h"
#include "protocol/request_table.h"

namespace {

// requests[i] is described by requestItems[i]. While the item is taken, its next field links the
// pending list instead of the free list.
PendingRequest requests[kRequestTableSize];
PoolItem requestItems[kRequestTableSize];
ItemPool requestPool = {nullptr, kPoolNone, kPoolNone, 0, 0, 0, 0, {'R', 'R', 'G', ' '}, 0, 0};
// Newest first, because RegisterReplyHandler links each new entry in front.
std::uint16_t pendingHead = kPoolNone;

}  // namespace

void InitRequestTable() {
    PoolInit(requestPool, requestItems, kRequestTableSize);
    for (int i = 0; i < kRequestTableSize; ++i) requestItems[i].element = &requests[i];
    // Entries still pending are dropped without their handlers running.
    pendingHead = kPoolNone;
}

int RegisterReplyHandler(DeviceAddr address, ReplyHandler handler, std::uint16_t transaction,
                         const ReplyContext* context) {
    const std::uint16_t index = PoolTake(requestPool);
    if (index == kPoolNone) return 1;
    PendingRequest& entry = requests[index];
    entry.address = address;
    entry.handler = handler;
    entry.transaction = transaction;
    if (context != nullptr) {
        // Copied, so the caller may pass a context on its own stack, as SendAndAwait does.
        entry.context = *context;
    } else {
        std::memset(&entry.context, 0, sizeof entry.context);
    }
    requestItems[index].next = pendingHead;
    pendingHead = index;
    return 0;
}

void DispatchReply(DeviceAddr address, std::uint16_t transaction, DeviceFrame* frame) {
    std::uint16_t previous = kPoolNone;
    for (std::uint16_t index = pendingHead; index != kPoolNone;
         previous = index, index = requestItems[index].next) {
        PendingRequest& entry = requests[index];
        // Both must match. If a pair occurs twice, the newer entry is served first.
        if (entry.transaction != transaction || entry.address != address) continue;
        // Unlinked before the call: the handler may send and register again, or dispatch.
        if (previous == kPoolNone) {
            pendingHead = requestItems[index].next;
        } else {
            requestItems[previous].next = requestItems[index].next;
        }
        // frame is nullptr when the request ended without a reply.
        if (entry.handler != nullptr) entry.handler(frame, entry.context);
        // Released only after the handler, so a send made inside the handler cannot be given this
        // same entry.
        PoolRelease(requestPool, index);
        // Only one entry is served per call. When none matches, nothing happens.
        return;
    }
}

const ItemPool& RequestTablePool() { return requestPool; }

std::uint16_t PendingHead() { return pendingHead; }

int RequestTableFreeCount() { return PoolSnapshot(requestPool).freeCount; }

int PendingRequestCount() {
    int count = 0;
    // The cap stops the walk after kRequestTableSize + 1 steps even if the links form a cycle.
    for (std::uint16_t index = pendingHead; index != kPoolNone && count <= kRequestTableSize;
         index = requestItems[index].next) {
        ++count;
    }
    return count;
}
