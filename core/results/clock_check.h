// Whether a Device took the time "Set Time" sent it: its clock, read back through the ping's
// Date/Time property, compared with what was sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct ClockReading {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The Device's Date/Time text, "dd/mm/yyyy hh:mm:ss"; empty when the text is not of that form
// or names no real date and time.
std::optional<ClockReading> ParseDeviceClock(std::string_view text);

// The Device's Date/Time text in any of the usual numeric forms: day/month/year or month/day/year
// (any separators, a two-digit year taken as 20yy) or year-month-day, with hours, minutes and
// seconds. Where the order of day and month is ambiguous, the reading nearest `expectedSeconds`
// (ClockSeconds of the time the Device should show) is taken. Empty when no form fits.
std::optional<ClockReading> ParseDeviceClockNear(std::string_view text,
                                                 std::int64_t expectedSeconds);

// Seconds since 1970-01-01 00:00:00 on the same (zone-less) calendar.
std::int64_t ClockSeconds(const ClockReading& reading);

// The Device keeps time in 2-second steps, and the read-back takes a moment: a clock within this
// many seconds of the time sent (plus the seconds since sending) took the time.
inline constexpr int kClockToleranceSeconds = 3;

// How far the Device's clock is from where it should be now: the time sent plus the whole
// seconds since sending. Positive when the Device is ahead.
std::int64_t ClockDeviation(const ClockReading& sent, std::int64_t secondsSinceSent,
                            const ClockReading& readBack);

inline bool ClockConfirmed(std::int64_t deviation) {
    return deviation >= -kClockToleranceSeconds && deviation <= kClockToleranceSeconds;
}
