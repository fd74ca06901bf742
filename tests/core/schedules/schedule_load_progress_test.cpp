// The progress of a full schedule load: the block being waited for, the blocks expected, the text.
#include "core/schedules/schedule_load_progress.h"

#include <gtest/gtest.h>

TEST(ScheduleLoadProgress, CountsBlocksAtTheNewestBlockSize) {
    const struct {
        ScheduleLoadProgress progress;
        int block;
        int expected;
        const char* text;
    } cases[] = {
        {{0, 0, 0}, 1, 0, "block 1 (0 of 720 bytes)"},  // nothing known before the first block
        {{1, 432, 432}, 2, 2, "block 2 of 2 (432 of 720 bytes)"},
        {{1, 300, 300}, 2, 3, "block 2 of 3 (300 of 720 bytes)"},
        {{2, 600, 300}, 3, 3, "block 3 of 3 (600 of 720 bytes)"},
        // A Device that sends less than before makes the estimate grow.
        {{2, 472, 40}, 3, 9, "block 3 of 9 (472 of 720 bytes)"},
        // The whole table: the last block stays the one shown, never one past it.
        {{2, 720, 288}, 2, 2, "block 2 of 2 (720 of 720 bytes)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScheduleBlockBeingLoaded(c.progress), c.block) << c.text;
        EXPECT_EQ(ScheduleBlocksExpected(c.progress), c.expected) << c.text;
        EXPECT_EQ(ScheduleLoadProgressText(c.progress), c.text);
    }
}
