// Typed schedule times as committed: which corrections are noted and the hint that says why.
#include "core/schedules/schedule_time_entry.h"

#include <gtest/gtest.h>

#include "core/schedules/schedule_table.h"

TEST(ReadScheduleTime, NotesEveryCorrectionAndStoresWhatParsingStores) {
    const struct {
        const char* text;
        unsigned fixes;
    } cases[] = {
        {"12:34:56", kTimeAsTyped},
        {"24:00:00", kTimeAsTyped},  // the end of the day is in range
        {"00:00:00", kTimeAsTyped},
        {"12:34:57", kTimeOddSecond},
        {"00:75:00", kTimeMinutesCapped},
        {"00:00:99", kTimeSecondsCapped | kTimeOddSecond},  // 59 is odd as well
        {"00:60:60", kTimeMinutesCapped | kTimeSecondsCapped | kTimeOddSecond},
        {"24:00:01", kTimeOddSecond},   // rounds down onto the end of the day itself
        {"24:00:02", kTimePastDayEnd},  // the reason that decides the stored value only
        {"24:00:03", kTimePastDayEnd},
        {"30:00:00", kTimePastDayEnd},
        {"99:99:99", kTimePastDayEnd},
        {"12:__:00", kTimeEmptyPart},
        {"__:__:__", kTimeEmptyPart},
        {"ab:30:00", kTimeEmptyPart},
        {"1_:30:00", kTimeAsTyped},  // a half-filled part still holds a number
        {"99:__:00", kTimeEmptyPart | kTimePastDayEnd},
    };
    for (const auto& c : cases) {
        const ScheduleTimeEntry entry = ReadScheduleTime(c.text);
        EXPECT_EQ(entry.fixes, c.fixes) << c.text;
        EXPECT_EQ(entry.value, ParseScheduleTime(c.text)) << c.text;
    }
}

TEST(ScheduleTimeHint, NamesTheFieldTheStoredTimeAndEveryReason) {
    const struct {
        const char* field;
        const char* text;
        const char* hint;
    } cases[] = {
        {"Start Time", "12:34:56", ""},
        {"Start Time", "30:00:00", "Start Time set to 24:00:00: the day ends at 24:00:00"},
        {"Stop Time", "12:34:57", "Stop Time set to 12:34:56: the Device counts in 2-second steps"},
        {"Interval", "00:75:99",
         "Interval set to 00:59:58: minutes go up to 59; seconds go up to 59; the Device counts "
         "in 2-second steps"},
        {"Interval", "__:01:00", "Interval set to 00:01:00: an empty part counts as 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScheduleTimeHint(c.field, ReadScheduleTime(c.text)), c.hint) << c.text;
}
