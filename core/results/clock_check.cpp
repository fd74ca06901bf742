/*
 * Parses the Device's Date/Time text into a ClockReading and measures how far that reading is from
 * the time that was set. ParseDeviceClock takes only the fixed dd/mm/yyyy form.
 * ParseDeviceClockNear takes any six numbers and, when day and month could swap, keeps the reading
 * closest to an expected moment. Both reject impossible dates through std::chrono::year_month_day.
 * ClockSeconds turns a reading into a count of seconds, which ClockDeviation and that
 * closest-reading choice compare.
 */
#include "core/results/clock_check.h"

#include <array>
#include <chrono>
#include <cstdlib>

namespace {

// The number of `width` digits at `text[at]`, or empty when any is not a digit.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t width) {
    // Callers must keep at + width within text; ParseDeviceClock ensures it by checking the length
    // first.
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<ClockReading> ParseDeviceClock(std::string_view text) {
    // dd/mm/yyyy hh:mm:ss
    constexpr std::string_view kShape = "00/00/0000 00:00:00";
    if (text.size() != kShape.size()) return std::nullopt;
    // Positions marked '0' are checked later as digits; every other position must match the
    // separator exactly.
    for (std::size_t i = 0; i < kShape.size(); ++i)
        if (kShape[i] != '0' && text[i] != kShape[i]) return std::nullopt;
    const auto day = Digits(text, 0, 2), month = Digits(text, 3, 2), year = Digits(text, 6, 4),
               hour = Digits(text, 11, 2), minute = Digits(text, 14, 2),
               second = Digits(text, 17, 2);
    if (!day || !month || !year || !hour || !minute || !second) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // date.ok() rejects days the month lacks, such as 31/04 or 29/02 outside leap years.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return ClockReading{*year, *month, *day, *hour, *minute, *second};
}

std::int64_t ClockSeconds(const ClockReading& reading) {
    // sys_days counts days from 1970-01-01. For example, 02/01/1970 00:00:10 gives 1 * 86400 + 10
    // = 86410.
    const std::chrono::sys_days days{std::chrono::year(reading.year) /
                                     std::chrono::month(static_cast<unsigned>(reading.month)) /
                                     std::chrono::day(static_cast<unsigned>(reading.day))};
    return static_cast<std::int64_t>(days.time_since_epoch().count()) * 86400 +
           reading.hour * 3600 + reading.minute * 60 + reading.second;
}

std::int64_t ClockDeviation(const ClockReading& sent, std::int64_t secondsSinceSent,
                            const ClockReading& readBack) {
    // For example, sent 12:00:00, 5 s since sending, read back 12:00:06: 6 - 5 = 1, so the Device
    // is one second ahead.
    return ClockSeconds(readBack) - (ClockSeconds(sent) + secondsSinceSent);
}

namespace {

std::optional<ClockReading> Checked(int year, int month, int day, int hour, int minute,
                                    int second) {
    // Screens month and day before they become chrono values, since std::chrono::month and day
    // keep a specified value only up to 255.
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return ClockReading{year, month, day, hour, minute, second};
}

}  // namespace

std::optional<ClockReading> ParseDeviceClockNear(std::string_view text,
                                                 std::int64_t expectedSeconds) {
    // Exactly six numbers, each at most four digits, apart from anything that is not a digit.
    std::array<int, 6> numbers{};
    std::array<std::size_t, 6> widths{};
    std::size_t count = 0;
    // Any run of non-digits separates numbers. A seventh number or a fifth digit in one number
    // rejects the text at once.
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        if (count == numbers.size()) return std::nullopt;
        std::size_t width = 0;
        int value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++width) {
            if (width == 4) return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        numbers[count] = value;
        widths[count] = width;
        ++count;
    }
    if (count != numbers.size()) return std::nullopt;
    // The last three numbers are always hour, minute and second, whatever the date order.
    const int hour = numbers[3], minute = numbers[4], second = numbers[5];
    // A four-digit first number can only be a year, so the order is year-month-day with no
    // ambiguity.
    if (widths[0] == 4) return Checked(numbers[0], numbers[1], numbers[2], hour, minute, second);
    // Otherwise the year is last and must have two or four digits, so "5" or "202" fails.
    if (widths[2] != 4 && widths[2] != 2) return std::nullopt;
    const int year = widths[2] == 2 ? 2000 + numbers[2] : numbers[2];
    const auto dayFirst = Checked(year, numbers[1], numbers[0], hour, minute, second);
    const auto monthFirst = Checked(year, numbers[0], numbers[1], hour, minute, second);
    // When only one order names a real date, it wins. For example, 13/05/24 fits only day-first,
    // because there is no month 13. When neither order fits, the result is empty.
    if (!dayFirst || !monthFirst) return dayFirst ? dayFirst : monthFirst;
    const auto distance = [expectedSeconds](const ClockReading& reading) {
        return std::llabs(ClockSeconds(reading) - expectedSeconds);
    };
    // With both valid, 05/06/2024 is 5 June day-first or 6 May month-first, and the one nearer
    // expectedSeconds is taken. A tie keeps day-first.
    return distance(*monthFirst) < distance(*dayFirst) ? monthFirst : dayFirst;
}
