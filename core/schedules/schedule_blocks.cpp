/*
 * Reads a schedule reply's offset and count and cuts the count to maxCount, to the bytes that
 * arrived and to the table's end.
 */
#include "core/schedules/schedule_blocks.h"

#include <algorithm>

#include "core/schedules/schedule_table.h"
#include "transport/little_endian.h"

bool ReadScheduleReplyBlock(const std::uint8_t* payload, int payloadLength, int maxCount,
                            ScheduleReplyBlock& block) {
    // available is what follows the 4-byte offset and count.
    const int available = payloadLength - 4;
    if (available < 0) return false;
    block.offset = le::ReadU16(payload);
    block.count = std::min<int>(le::ReadU16(payload + 2), maxCount);
    if (block.count > available) {
        block.count = available;
        block.announcedMore = true;
    }
    // Data never lands beyond the table.
    block.count = std::min(block.count, std::max(0, kScheduleTableBytes - block.offset));
    return true;
}
