// A fixed pool of items whose free ones form a singly linked list of 16-bit indices. Items are
// handed out first in, first out: a released item goes to the back, so buffers are reused in
// rotation and a stale one is not overwritten at once. Never grows, never touches the heap.
//
// PoolInit, PoolTake and PoolRelease run under one lock shared by every pool, because the frame
// pool is used from the window thread and from the transport's receive thread.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kPoolNone = 0xFFFF;

struct PoolItem {
    std::uint16_t next;  // next free item, or (while taken) whatever list the owner keeps
    char label[4];       // inspection mark: last byte '*' once taken, 'X' after a double release
    void* element;       // the buffer or record this item stands for
    bool taken;
};

struct ItemPool {
    PoolItem* items;
    std::uint16_t tail;  // last free item, kPoolNone when none is free
    std::uint16_t head;  // first free item, kPoolNone when none is free
    std::uint16_t freeCount;
    std::uint16_t lowWater;   // smallest freeCount since PoolInit
    std::uint16_t highWater;  // largest freeCount since PoolInit
    std::uint16_t capacity;
    char tag[4];                    // "FMQ " frame pool, "RRG " request table
    std::uint32_t failedTakes;      // takes that found the pool empty (or down to their reserve)
    std::uint32_t refusedReleases;  // releases of an item that was not taken
};

// Links items 0 .. count-1 into the free list (all free). Labels start as the pool's tag.
// Elements are left as they are; the owner points them at its buffers.
void PoolInit(ItemPool& pool, PoolItem* items, std::uint16_t count);

// Takes the first free item; kPoolNone when the pool is empty or has no items. With `keep`, only
// while more than `keep` items are free, so that a reserve stays for other takers.
std::uint16_t PoolTake(ItemPool& pool, std::uint16_t keep = 0);

// Appends the item at the back of the free list. An item that is not taken (a double release)
// is marked 'X' and refused, so it can never be handed out twice; an index outside the pool is
// ignored.
void PoolRelease(ItemPool& pool, std::uint16_t index);

// A consistent copy of the control fields (counts, marks), taken under the lock.
ItemPool PoolSnapshot(const ItemPool& pool);
// A copy of one item, taken under the lock.
PoolItem PoolItemSnapshot(const ItemPool& pool, std::uint16_t index);
