// The block a schedule table-block read reply carries (offset, announced count, then the data),
// cut to what really arrived and to the table, apart from the window that sends the requests.
#pragma once

#include <cstdint>

struct ScheduleReplyBlock {
    int offset = 0;
    int count = 0;
    bool announcedMore = false;  // the reply announced more than it carried
};

// Reads the block from a reply payload of `payloadLength` bytes; at most `maxCount` bytes are
// taken, and data never lands beyond the 720-byte table. False when the payload is too short to
// hold the offset and count.
bool ReadScheduleReplyBlock(const std::uint8_t* payload, int payloadLength, int maxCount,
                            ScheduleReplyBlock& block);
