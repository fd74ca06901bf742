// The block a schedule read reply carries: cut to what arrived, to the request and to the table.
#include "core/schedules/schedule_blocks.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/core/schedules/schedule_fixtures.h"

// Each reply is filled with 0x5A bytes. The resulting count is the smallest of the bytes carried,
// the count announced, maxCount and what remains of the 720-byte table. For example, offset 700
// leaves 720 - 700 = 20 bytes, and offset 800 leaves 0. announcedMore is true only when fewer
// bytes arrived than were announced.
TEST(ScheduleReplyBlock, CutToWhatArrivedTheRequestAndTheTable) {
    const struct {
        const char* name;
        std::uint16_t offset, announced;
        std::size_t carried;
        int maxCount;
        int count;
        bool announcedMore;
    } cases[] = {
        {"whole table", 0, 720, 720, 720, 720, false},
        {"less than announced", 0, 720, 100, 720, 100, true},
        {"more than the request", 36, 72, 72, 36, 36, false},
        {"beyond the table", 700, 36, 36, 36, 20, false},
        {"offset past the table", 800, 36, 36, 36, 0, false},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> payload =
            BlockReply(c.offset, c.announced, std::vector<std::uint8_t>(c.carried, 0x5A));
        ScheduleReplyBlock block;
        ASSERT_TRUE(ReadScheduleReplyBlock(payload.data(), static_cast<int>(payload.size()),
                                           c.maxCount, block))
            << c.name;
        EXPECT_EQ(block.offset, c.offset) << c.name;
        EXPECT_EQ(block.count, c.count) << c.name;
        EXPECT_EQ(block.announcedMore, c.announcedMore) << c.name;
    }
    // BlockReply's header alone is 4 bytes (offset, then count), so a 3-byte payload is rejected.
    const std::uint8_t shortPayload[3] = {};
    ScheduleReplyBlock block;
    EXPECT_FALSE(ReadScheduleReplyBlock(shortPayload, 3, 720, block));
}
