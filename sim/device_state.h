// What the Device keeps across a restart once told to make its changes permanent.
#pragma once

#include <cstdint>

#include "sim/assignment_table.h"
#include "sim/schedule_table.h"

namespace sim {

struct DeviceState {
    AssignmentImage assignments = EmptyAssignments();  // set levels live in these records
    ScheduleImage schedules{};
    std::int64_t clockOffsetSeconds = 0;  // Device clock minus the host's local clock

    bool operator==(const DeviceState&) const = default;
};

}  // namespace sim
