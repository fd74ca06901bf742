// The generic pool: first in first out, watermarks, inspection marks, and misuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/item_pool.h"

namespace {

// At least one item is allocated so that items.data() points at real storage even when count is 0,
// but PoolInit receives the real count.
struct SmallPool {
    explicit SmallPool(std::uint16_t count) : items(count == 0 ? 1 : count) {
        // The tag is set before PoolInit because item labels start as a copy of it ("TST ").
        std::memcpy(pool.tag, "TST ", 4);
        PoolInit(pool, items.data(), count);
    }
    std::string Label(std::uint16_t index) const { return std::string(items[index].label, 4); }
    ItemPool pool{};
    std::vector<PoolItem> items;
};

// A take with a reserve succeeds only while the free count is above that reserve. With 5 items,
// two takes leave 3, so the third is refused. A plain take then leaves 2. Releasing item 0 brings
// the count back to 3, which is still refused. Releasing item 1 brings it to 4, and the take gets
// item 3, the head of the free queue.
TEST(ItemPool, TakeWithAReserveStopsWhileOthersMayStillTake) {
    SmallPool p(5);
    EXPECT_EQ(PoolTake(p.pool, 3), 0);
    EXPECT_EQ(PoolTake(p.pool, 3), 1);
    EXPECT_EQ(PoolTake(p.pool, 3), kPoolNone);  // only the reserve of 3 is left
    EXPECT_EQ(p.pool.failedTakes, 1u);
    EXPECT_EQ(PoolTake(p.pool), 2);  // a taker without reserve gets it
    PoolRelease(p.pool, 0);
    EXPECT_EQ(PoolTake(p.pool, 3), kPoolNone);
    PoolRelease(p.pool, 1);
    EXPECT_EQ(PoolTake(p.pool, 3), 3);
}

// Once every item is taken, head and tail are both kPoolNone. Items released afterwards come back
// in release order: 2, 0, 3.
TEST(ItemPool, HandsOutFirstInFirstOut) {
    SmallPool p(4);
    for (std::uint16_t expected = 0; expected < 4; ++expected) {
        EXPECT_EQ(PoolTake(p.pool), expected);
    }
    EXPECT_EQ(PoolTake(p.pool), kPoolNone);
    EXPECT_EQ(p.pool.head, kPoolNone);
    EXPECT_EQ(p.pool.tail, kPoolNone);

    PoolRelease(p.pool, 2);
    PoolRelease(p.pool, 0);
    PoolRelease(p.pool, 3);
    EXPECT_EQ(PoolTake(p.pool), 2);
    EXPECT_EQ(PoolTake(p.pool), 0);
    EXPECT_EQ(PoolTake(p.pool), 3);
    EXPECT_EQ(PoolTake(p.pool), kPoolNone);
}

// A released item goes to the tail, behind items 1 and 2 that were never taken.
TEST(ItemPool, ReleasedItemsQueueBehindTheFreeOnes) {
    SmallPool p(3);
    const std::uint16_t first = PoolTake(p.pool);
    PoolRelease(p.pool, first);
    EXPECT_EQ(PoolTake(p.pool), 1);
    EXPECT_EQ(PoolTake(p.pool), 2);
    EXPECT_EQ(PoolTake(p.pool), first);
}

// Three takes bring the free count from 5 to 2, the low-water mark. The high-water mark stays at
// the starting 5 even after two releases bring the count back to 4.
TEST(ItemPool, TracksFreeCountAndWatermarks) {
    SmallPool p(5);
    EXPECT_EQ(p.pool.freeCount, 5);
    EXPECT_EQ(p.pool.capacity, 5);
    const std::uint16_t a = PoolTake(p.pool);
    const std::uint16_t b = PoolTake(p.pool);
    PoolTake(p.pool);
    PoolRelease(p.pool, a);
    PoolRelease(p.pool, b);
    EXPECT_EQ(p.pool.freeCount, 4);
    EXPECT_EQ(p.pool.lowWater, 2);
    EXPECT_EQ(p.pool.highWater, 5);
}

// A second release of an already free item is refused. It is counted in refusedReleases and the
// item's label is marked "TSTX", but the free count stays 3.
TEST(ItemPool, MarksTakenItemsAndRefusesADoubleRelease) {
    SmallPool p(3);
    EXPECT_EQ(p.Label(0), "TST ");
    const std::uint16_t index = PoolTake(p.pool);
    EXPECT_EQ(p.Label(index), "TST*");
    PoolRelease(p.pool, index);
    PoolRelease(p.pool, index);  // the fault: released twice
    EXPECT_EQ(p.Label(index), "TSTX");
    EXPECT_EQ(p.pool.freeCount, 3);
    EXPECT_EQ(p.pool.refusedReleases, 1u);

    // Had the second release been linked, the item would now be handed out twice.
    std::vector<std::uint16_t> taken;
    // Draining the pool shows each item exactly once, in queue order 1, 2, 0.
    for (std::uint16_t i; (i = PoolTake(p.pool)) != kPoolNone;) taken.push_back(i);
    EXPECT_EQ(taken, (std::vector<std::uint16_t>{1, 2, 0}));
}

// Index 2 equals the capacity and kPoolNone is outside it, so both releases are ignored and the
// free count stays 1.
TEST(ItemPool, IgnoresIndicesOutsideThePool) {
    SmallPool p(2);
    PoolTake(p.pool);
    PoolRelease(p.pool, 2);
    PoolRelease(p.pool, kPoolNone);
    EXPECT_EQ(p.pool.freeCount, 1);
}

// A count of 0 leaves head, tail and capacity empty. A zeroed pool with head set to kPoolNone
// refuses takes too, and it still counts the failed take.
TEST(ItemPool, EmptyOrUninitialisedPoolsHandOutNothing) {
    SmallPool empty(0);
    EXPECT_EQ(empty.pool.head, kPoolNone);
    EXPECT_EQ(empty.pool.tail, kPoolNone);
    EXPECT_EQ(empty.pool.capacity, 0);
    EXPECT_EQ(PoolTake(empty.pool), kPoolNone);

    ItemPool never{};
    never.head = kPoolNone;
    EXPECT_EQ(PoolTake(never), kPoolNone);
    EXPECT_EQ(never.failedTakes, 1u);
}

}  // namespace
