// Calendar arithmetic and the 16-bit MS-DOS date and time words the Device exchanges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

struct CivilTime {
    int year = 1980;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

std::int64_t CivilToSeconds(const CivilTime& time);
CivilTime SecondsToCivil(std::int64_t seconds);

// Years outside 1980..2107 are clamped to the representable range; seconds are halved.
std::uint16_t DosDate(const CivilTime& time);
std::uint16_t DosTime(const CivilTime& time);

// Empty when a field is out of range (month 0 or 13, 30 February, hour 24, minute 60, ...).
std::optional<CivilTime> FromDosDate(std::uint16_t date);
std::optional<CivilTime> FromDosTime(std::uint16_t time);

// "dd/mm/yyyy hh:mm:ss", the form ping reports.
std::string FormatDeviceTime(const CivilTime& time);
// The same into the caller's buffer (no allocation); returns the text.
using DeviceTimeText = char[32];
std::string_view FormatDeviceTime(const CivilTime& time, DeviceTimeText& text);

}  // namespace sim
