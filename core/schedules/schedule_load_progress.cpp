/*
 * Estimates schedule-load progress from the blocks and bytes received so far, assuming the
 * remaining blocks are the size of the last one, and prints it as status text.
 */
#include "core/schedules/schedule_load_progress.h"

#include <algorithm>

#include "protocol/device_commands.h"

int ScheduleBlockBeingLoaded(const ScheduleLoadProgress& progress) {
    const int next = progress.blocksReceived + 1;
    const int expected = ScheduleBlocksExpected(progress);
    // Capped at the estimate, so the last block never shows as one past the total.
    return expected > 0 ? std::min(next, expected) : next;
}

int ScheduleBlocksExpected(const ScheduleLoadProgress& progress) {
    // Before the first block there is no block size to estimate from, so the total stays unknown
    // (0).
    if (progress.blocksReceived == 0 || progress.lastBlockBytes <= 0) return 0;
    const int left = std::max(kScheduleTableBytes - progress.bytesReceived, 0);
    // Example: 2 blocks, 240 bytes, last block 120: 480 bytes are left, needing 4 more blocks, so
    // 6 are expected.
    return progress.blocksReceived + (left + progress.lastBlockBytes - 1) / progress.lastBlockBytes;
}

std::string ScheduleLoadProgressText(const ScheduleLoadProgress& progress) {
    std::string text = "block " + std::to_string(ScheduleBlockBeingLoaded(progress));
    if (const int expected = ScheduleBlocksExpected(progress); expected > 0)
        text += " of " + std::to_string(expected);
    return text + " (" + std::to_string(progress.bytesReceived) + " of " +
           std::to_string(kScheduleTableBytes) + " bytes)";
}
