// How far a full load of the schedule table has come, in the Device's blocks and in bytes.
#pragma once

#include <string>

struct ScheduleLoadProgress {
    int blocksReceived = 0;
    int bytesReceived = 0;
    int lastBlockBytes = 0;  // the size of the newest block: how much the Device sends at a time
};

// The block being waited for, counted from 1, and how many blocks the whole table takes at the
// newest block's size; 0 for that while no block has arrived yet.
int ScheduleBlockBeingLoaded(const ScheduleLoadProgress& progress);
int ScheduleBlocksExpected(const ScheduleLoadProgress& progress);

// "block 2 of 2 (432 of 720 bytes)"; before the first block "block 1 (0 of 720 bytes)".
std::string ScheduleLoadProgressText(const ScheduleLoadProgress& progress);
