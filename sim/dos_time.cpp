/*
 * Converts between calendar fields, a count of seconds since 1970-01-01 with no time zone, and the
 * packed 16-bit MS-DOS date and time words. It also formats the time text that ping reports. The
 * seconds conversions go through std::chrono's civil calendar, so they invert each other for valid
 * dates. DOS words are built by shifting fields into place, and they are read back with a validity
 * check.
 */
#include "sim/dos_time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace sim {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

std::int64_t CivilToSeconds(const CivilTime& time) {
    using namespace std::chrono;
    const sys_days days{year{time.year} / month{static_cast<unsigned>(time.month)} /
                        day{static_cast<unsigned>(time.day)}};
    return static_cast<std::int64_t>(days.time_since_epoch().count()) * kSecondsPerDay +
           time.hour * 3600 + time.minute * 60 + time.second;
}

CivilTime SecondsToCivil(std::int64_t seconds) {
    using namespace std::chrono;
    // FloorDiv rounds toward negative infinity, which keeps ofDay in 0..86399. For -1 second,
    // plain division would give day 0 with a negative time of day; here it gives day -1 and ofDay
    // 86399, that is 1969-12-31 23:59:59.
    const std::int64_t dayNumber = FloorDiv(seconds, kSecondsPerDay);
    const std::int64_t ofDay = seconds - dayNumber * kSecondsPerDay;
    const year_month_day date{sys_days{days{dayNumber}}};
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(ofDay / 3600),
            static_cast<int>(ofDay % 3600 / 60),
            static_cast<int>(ofDay % 60)};
}

std::uint16_t DosDate(const CivilTime& time) {
    const int year = std::clamp(time.year, 1980, 2107);
    // Year goes in bits 9-15, month in bits 5-8 and day in bits 0-4. For 2024-03-15 that is (44 <<
    // 9) | (3 << 5) | 15 = 22528 + 96 + 15 = 22639.
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (time.month << 5) | time.day);
}

std::uint16_t DosTime(const CivilTime& time) {
    // Only even seconds are representable. 13:45:31 packs as (13 << 11) | (45 << 5) | 15 = 26624 +
    // 1440 + 15 = 28079, which reads back as 13:45:30.
    return static_cast<std::uint16_t>((time.hour << 11) | (time.minute << 5) | (time.second / 2));
}

std::optional<CivilTime> FromDosDate(std::uint16_t date) {
    using namespace std::chrono;
    CivilTime civil;
    civil.year = 1980 + (date >> 9);
    civil.month = (date >> 5) & 0x0F;
    civil.day = date & 0x1F;
    const year_month_day ymd{year{civil.year}, month{static_cast<unsigned>(civil.month)},
                             day{static_cast<unsigned>(civil.day)}};
    // ok() rejects month 0, day 0 and days past the month's end such as 30 February. The 7-bit
    // year field always yields a year in 1980..2107.
    if (!ymd.ok()) return std::nullopt;
    return civil;
}

std::optional<CivilTime> FromDosTime(std::uint16_t time) {
    CivilTime civil;
    civil.hour = time >> 11;
    civil.minute = (time >> 5) & 0x3F;
    civil.second = (time & 0x1F) * 2;
    // Five bits allow hours up to 31 and seconds up to 62, and six bits allow minutes up to 63, so
    // these bounds are what rejects such words.
    if (civil.hour > 23 || civil.minute > 59 || civil.second > 58) return std::nullopt;
    return civil;
}

namespace {

// Writes value with exactly `digits` digits (leading zeros; higher digits dropped) at out.
char* PutDigits(char* out, int value, int digits) {
    // Negative values come out as zeros, and digits beyond the width are dropped because the loop
    // stops after `digits` places.
    unsigned rest = static_cast<unsigned>(value < 0 ? 0 : value);
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return out + digits;
}

}  // namespace

// Formatted by hand: the simulator formats it for every ping, and printf is most of that cost.
std::string_view FormatDeviceTime(const CivilTime& time, DeviceTimeText& text) {
    // Anything outside these widths goes through snprintf, which widens fields rather than
    // dropping digits. The clamp keeps the returned length inside the 31 characters the buffer can
    // hold before its zero.
    const auto twoDigits = [](int value) { return value >= 0 && value <= 99; };
    if (time.year < 0 || time.year > 9999 || !twoDigits(time.day) || !twoDigits(time.month) ||
        !twoDigits(time.hour) || !twoDigits(time.minute) || !twoDigits(time.second)) {
        const int length =
            std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", time.day, time.month,
                          time.year, time.hour, time.minute, time.second);
        return std::string_view(text, static_cast<std::size_t>(std::clamp(length, 0, 31)));
    }
    // On this path the text is always exactly 19 characters followed by a terminating zero.
    char* out = text;
    out = PutDigits(out, time.day, 2);
    *out++ = '/';
    out = PutDigits(out, time.month, 2);
    *out++ = '/';
    out = PutDigits(out, time.year, 4);
    *out++ = ' ';
    out = PutDigits(out, time.hour, 2);
    *out++ = ':';
    out = PutDigits(out, time.minute, 2);
    *out++ = ':';
    out = PutDigits(out, time.second, 2);
    *out = '\0';
    return std::string_view(text, static_cast<std::size_t>(out - text));
}

std::string FormatDeviceTime(const CivilTime& time) {
    DeviceTimeText text;
    return std::string(FormatDeviceTime(time, text));
}

}  // namespace sim
