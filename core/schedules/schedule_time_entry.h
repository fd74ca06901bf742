// A time typed into the schedule editor as it is committed: the value stored and what had to be
// corrected on the way, so that the editor can say why the field now shows something else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Corrections made while reading a typed time; several may apply at once.
enum ScheduleTimeFix : unsigned {
    kTimeAsTyped = 0,
    kTimeEmptyPart = 1,      // a part with no digits counts as 0
    kTimeMinutesCapped = 2,  // minutes above 59
    kTimeSecondsCapped = 4,  // seconds above 59
    kTimeOddSecond = 8,      // the Device counts in 2-second steps
    kTimePastDayEnd = 16,    // beyond 24:00:00
};

struct ScheduleTimeEntry {
    std::uint16_t value = 0;
    unsigned fixes = kTimeAsTyped;  // ScheduleTimeFix bits
};

// Reads "hh:mm:ss" by position as ParseScheduleTime does, noting each correction.
ScheduleTimeEntry ReadScheduleTime(std::string_view text);

// The hint shown beside a corrected time, e.g. "Start Time set to 24:00:00: the day ends at
// 24:00:00"; empty when the time was stored as typed.
std::string ScheduleTimeHint(std::string_view field, const ScheduleTimeEntry& entry);
