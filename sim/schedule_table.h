// The Device's test schedules: 20 records of 36 bytes, kept as the raw image the console reads
// in blocks and writes one record at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/device_commands.h"

namespace sim {

inline constexpr std::size_t kScheduleRecordSize = ::kScheduleRecordSize;
inline constexpr std::size_t kScheduleSlots = ::kScheduleSlots;
inline constexpr std::size_t kScheduleBytes = ::kScheduleTableBytes;

using ScheduleImage = std::array<std::uint8_t, kScheduleBytes>;

struct ScheduleEntry {
    std::uint16_t sequence = 0;  // 0: empty slot
    std::string_view name;       // at most 24 characters
    bool active = false;
    std::uint8_t weekDays = 0;  // bit 0 Sunday .. bit 6 Saturday
    std::uint16_t testModes = 0;
    std::uint16_t start = 0;  // 2-second units since midnight
    std::uint16_t stop = 0;
    std::uint16_t interval = 0;
};

void WriteSchedule(ScheduleImage& image, std::size_t slot, const ScheduleEntry& entry);

// A few believable schedules in the first slots (the first with sequence number 8); the rest empty.
ScheduleImage DefaultSchedules();

}  // namespace sim
