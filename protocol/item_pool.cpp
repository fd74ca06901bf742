/*
 * Each pool keeps its free items as a first-in, first-out list linked by 16-bit index. PoolInit
 * chains them, PoolTake unlinks from the head and PoolRelease appends at the tail, all under one
 * mutex shared by every pool. The taken flag decides whether a release is accepted. The counters
 * and label marks only record history for inspection, read through the snapshot copies.
 */
#include "protocol/item_pool.h"

#include <cstring>
#include <mutex>

namespace {
// The one lock of all pools.
std::mutex poolLock;
}  // namespace

void PoolInit(ItemPool& pool, PoolItem* items, std::uint16_t count) {
    std::lock_guard lock(poolLock);
    // kPoolNone marks the end of a list, so it can never be an index.
    if (count == kPoolNone) count = kPoolNone - 1;
    pool.items = items;
    for (std::uint16_t i = 0; i < count; ++i) {
        // With count 3 the chain is 0 → 1 → 2 → kPoolNone.
        items[i].next = static_cast<std::uint16_t>(i + 1 < count ? i + 1 : kPoolNone);
        std::memcpy(items[i].label, pool.tag, sizeof pool.tag);
        items[i].taken = false;
    }
    pool.head = count != 0 ? 0 : kPoolNone;
    pool.tail = count != 0 ? static_cast<std::uint16_t>(count - 1) : kPoolNone;
    // Both water marks start at the full count, so they measure how far freeCount has moved since
    // this call.
    pool.freeCount = pool.lowWater = pool.highWater = pool.capacity = count;
    pool.failedTakes = 0;
    pool.refusedReleases = 0;
}

std::uint16_t PoolTake(ItemPool& pool, std::uint16_t keep) {
    std::lock_guard lock(poolLock);
    // The take fails while freeCount <= keep. With keep 12, 12 free items refuse the take, and 13
    // free items allow it and leave 12.
    if (pool.items == nullptr || pool.head == kPoolNone || pool.freeCount <= keep) {
        ++pool.failedTakes;
        return kPoolNone;
    }
    const std::uint16_t index = pool.head;
    PoolItem& item = pool.items[index];
    pool.head = item.next;
    // Emptying the list clears tail too, so the next release sees an empty list and sets head.
    if (pool.head == kPoolNone) pool.tail = kPoolNone;
    --pool.freeCount;
    if (pool.freeCount < pool.lowWater) pool.lowWater = pool.freeCount;
    item.label[3] = '*';
    item.taken = true;
    return index;
}

void PoolRelease(ItemPool& pool, std::uint16_t index) {
    std::lock_guard lock(poolLock);
    if (pool.items == nullptr || index >= pool.capacity) return;
    PoolItem& item = pool.items[index];
    if (!item.taken) {
        // Linking it again would cut the free list and later hand the item to two owners.
        item.label[3] = 'X';
        ++pool.refusedReleases;
        return;
    }
    item.taken = false;
    // On an empty free list the released item becomes both head and tail.
    if (pool.tail == kPoolNone) {
        pool.head = index;
    } else {
        pool.items[pool.tail].next = index;
    }
    pool.tail = index;
    item.next = kPoolNone;
    ++pool.freeCount;
    if (pool.freeCount > pool.highWater) pool.highWater = pool.freeCount;
}

ItemPool PoolSnapshot(const ItemPool& pool) {
    std::lock_guard lock(poolLock);
    return pool;
}

PoolItem PoolItemSnapshot(const ItemPool& pool, std::uint16_t index) {
    std::lock_guard lock(poolLock);
    return pool.items[index];
}
