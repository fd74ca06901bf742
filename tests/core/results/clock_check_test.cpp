// Reading the Device's clock back after "Set Time": its text, and whether it took the time.
#include <gtest/gtest.h>

#include "core/results/clock_check.h"

namespace {

// ParseDeviceClock takes only dd/mm/yyyy hh:mm:ss with two-digit fields, checks the date against
// the calendar (29 February exists in 2024, not 2026) and the time against 23:59:59, and rejects
// any trailing character.
TEST(ParseDeviceClock, ReadsTheDevicesTextAndRefusesAnythingElse) {
    const struct {
        const char* text;
        bool read;
        ClockReading expected;
    } cases[] = {
        {"07/12/2026 13:45:58", true, {2026, 12, 7, 13, 45, 58}},
        {"29/02/2024 23:59:59", true, {2024, 2, 29, 23, 59, 59}},
        {"01/01/1980 00:00:00", true, {1980, 1, 1, 0, 0, 0}},
        {"29/02/2026 10:00:00", false, {}},  // no such day
        {"07/13/2026 10:00:00", false, {}},
        {"07/12/2026 24:00:00", false, {}},
        {"07/12/2026 13:60:00", false, {}},
        {"7/12/2026 13:45:58", false, {}},
        {"07-12-2026 13:45:58", false, {}},
        {"07/12/2026 13:45:5x", false, {}},
        {"07/12/2026 13:45:58 ", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto reading = ParseDeviceClock(c.text);
        ASSERT_EQ(reading.has_value(), c.read);
        if (!reading) continue;
        EXPECT_EQ(reading->year, c.expected.year);
        EXPECT_EQ(reading->month, c.expected.month);
        EXPECT_EQ(reading->day, c.expected.day);
        EXPECT_EQ(reading->hour, c.expected.hour);
        EXPECT_EQ(reading->minute, c.expected.minute);
        EXPECT_EQ(reading->second, c.expected.second);
    }
}

// ParseDeviceClockNear also takes dotted two-digit years and the ISO form. When both day-first and
// month-first give a date, it keeps the one nearer the sent time: "12/07/2026" day-first is 12
// July, five months off, so month-first 7 December wins.
TEST(ParseDeviceClockNear, ReadsTheUsualFormsAndTellsDayFromMonthByTheTimeSent) {
    const std::int64_t sent = ClockSeconds({2026, 12, 7, 13, 45, 58});
    const struct {
        const char* text;
        bool read;
        ClockReading expected;
    } cases[] = {
        {"07/12/2026 13:45:58", true, {2026, 12, 7, 13, 45, 58}},
        {"12/07/2026 13:45:58", true, {2026, 12, 7, 13, 45, 58}},  // month first, nearer
        {"07.12.26 13:45:58", true, {2026, 12, 7, 13, 45, 58}},
        {"2026-12-07T13:46:00", true, {2026, 12, 7, 13, 46, 0}},
        {"13/12/2026 13:45:58", true, {2026, 12, 13, 13, 45, 58}},  // only one order is a date
        {"12/13/2026 13:45:58", true, {2026, 12, 13, 13, 45, 58}},
        {"07/12/2026 13:45", false, {}},  // no seconds: too coarse to confirm
        {"07/12/2026 13:45:58 1", false, {}},
        {"13/13/2026 13:45:58", false, {}},
        {"07/12/2026 25:00:00", false, {}},
        {"07/12/12026 13:45:58", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto reading = ParseDeviceClockNear(c.text, sent);
        ASSERT_EQ(reading.has_value(), c.read);
        if (!reading) continue;
        // Readings are compared as seconds, so only the moment counts, not the fields that
        // produced it.
        EXPECT_EQ(ClockSeconds(*reading), ClockSeconds(c.expected));
    }
}

TEST(ClockDeviation, CountsAcrossDaysMonthsAndYears) {
    // ClockSeconds counts from 1970-01-01 00:00:00; from 23:59:58 on 28 February 2000 to 1 March
    // is 2 s plus the whole of 29 February.
    EXPECT_EQ(ClockSeconds({1970, 1, 1, 0, 0, 0}), 0);
    EXPECT_EQ(ClockSeconds({2000, 3, 1, 0, 0, 0}) - ClockSeconds({2000, 2, 28, 23, 59, 58}),
              86400 + 2);  // 2000 is a leap year
    // ClockDeviation is the reading minus (sent time plus elapsed seconds): 00:00:01 next year
    // minus 23:59:58 is 3, and 13:45:50 minus (13:45:58 + 2) is -10.
    EXPECT_EQ(ClockDeviation({2026, 12, 31, 23, 59, 58}, 0, {2027, 1, 1, 0, 0, 1}), 3);
    EXPECT_EQ(ClockDeviation({2026, 12, 7, 13, 45, 58}, 2, {2026, 12, 7, 13, 45, 50}), -10);
}

// ClockConfirmed accepts a deviation of at most 3 s either way.
TEST(ClockConfirmed, ThreeSecondsEitherWayAndNoMore) {
    const struct {
        std::int64_t deviation;
        bool confirmed;
    } cases[] = {{0, true}, {3, true}, {-3, true}, {4, false}, {-4, false}, {10, false}};
    for (const auto& c : cases) EXPECT_EQ(ClockConfirmed(c.deviation), c.confirmed) << c.deviation;
}

}  // namespace
