// Time texts, time and sequence-number parsing, names and list texts of schedule records.
#include "core/schedules/schedule_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/core/schedules/schedule_fixtures.h"

TEST(ScheduleTimeText, ShowsHoursMinutesAndEvenSeconds) {
    const struct {
        std::uint16_t value;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},     {30, "00:01:00"},    {1830, "01:01:00"},
        {43199, "23:59:58"}, {43200, "24:00:00"}, {43201, "24:00:00"},  // beyond the day's end
        {50000, "24:00:00"}, {65535, "24:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScheduleTimeText(c.value), c.text) << c.value;
}

TEST(ParseScheduleTime, ReadsPartsByPositionAndClampsThem) {
    const struct {
        const char* text;
        std::uint16_t value;
    } cases[] = {
        {"00:00:00", 0},
        {"01:01:00", 1830},
        {"12:34:57", 22648},  // odd seconds round down: shown again as 12:34:56
        {"23:59:58", 43199},
        {"24:00:00", 43200},
        {"24:00:01", 43200},
        {"30:00:00", 43200},  // hours beyond the day
        {"99:99:99", 43200},
        {"00:75:00", 59 * 30},  // minutes above 59 become 59
        {"00:00:99", 29},       // seconds above 59 become 59, then halve
        // What a masked edit leaves in its text when positions are empty.
        {"_1:30:00", 1800 + 900},  // optional first hour digit left empty
        {" 1:30:00", 1800 + 900},
        {"1_:30:00", 1800 + 900},
        {"__:__:__", 0},
        {"", 0},
        {"01:3", 1800 + 90},  // a short text: what is there counts, missing parts are 0
        {"ab:30:00", 900},    // a part that is no number counts as 0
        {"-1:30:00", 900},
        {"01:3x:10", 1800 + 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseScheduleTime(c.text), c.value) << '"' << c.text << '"';
        EXPECT_LE(ParseScheduleTime(c.text), kScheduleDayEnd);
    }
    EXPECT_EQ(ScheduleTimeText(ParseScheduleTime("12:34:57")), "12:34:56");
    EXPECT_EQ(ScheduleTimeText(ParseScheduleTime("99:99:99")), "24:00:00");
}

TEST(ParseSequenceNumber, KeepsLow16BitsOrThePreviousNumber) {
    const struct {
        const char* text;
        std::uint16_t expected;
    } cases[] = {
        {"8", 8},
        {"70000", 4464},  // low 16 bits
        {"65535", 65535},
        {"65536", 0},
        {"-1", 65535},
        {"  12 ", 12},
        {"+12", 12},
        {"2147483647", 65535},
        // No integer: the previous number (77) stays.
        {"", 77},
        {"abc", 77},
        {"12a", 77},
        {"1 2", 77},
        {"+-3", 77},
        {"99999999999", 77},  // beyond 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSequenceNumber(c.text, 77), c.expected) << '"' << c.text << '"';
}

TEST(ScheduleName, FillsTheFieldAndReadsNoFurther) {
    ScheduleRecord record{};
    std::memset(&record, 0xAB, sizeof record);
    SetScheduleName(record, "Nightly");
    EXPECT_EQ(ScheduleName(record), "Nightly");
    for (int i = 7; i < kScheduleNameSize; ++i) EXPECT_EQ(record.name[i], 0) << i;
    EXPECT_EQ(record.active, 0xAB) << "the name must not spill into the next field";

    // Exactly 24 characters: no terminating zero, and the bytes after the field are not read.
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWX";
    record.active = 'Y';
    record.weekDays = 'Z';
    SetScheduleName(record, full);
    EXPECT_EQ(ScheduleName(record), full);

    SetScheduleName(record, full + "overflow");
    EXPECT_EQ(ScheduleName(record), full);
    EXPECT_EQ(record.active, 'Y');

    SetScheduleName(record, "");
    EXPECT_EQ(ScheduleName(record), "");
}

TEST(ScheduleItemText, NamesSlotSequenceNameAndActiveState) {
    EXPECT_EQ(ScheduleItemText(2, MakeSchedule(12, "Nightly", 1)),
              "Rec: 3  Seq: 12 - Nightly (Active)");
    EXPECT_EQ(ScheduleItemText(0, MakeSchedule(65535, "", 0)),
              "Rec: 1  Seq: 65535 -  (Not Active)");
    // Any non-zero active byte is active.
    EXPECT_EQ(ScheduleItemText(19, MakeSchedule(0, "ABCDEFGHIJKLMNOPQRSTUVWX", 200)),
              "Rec: 20  Seq: 0 - ABCDEFGHIJKLMNOPQRSTUVWX (Active)");
}

TEST(ScheduleRecord, LaysOutLittleEndianFieldsAsOnTheWire) {
    const ScheduleRecord record = MakeSchedule(0x0102, "N", 1, kMonday | kFriday,
                                               kLiveReport | kDontSaveOK, 0x0304, 0x0506, 0x0708);
    std::uint8_t bytes[kScheduleRecordSize];
    std::memcpy(bytes, &record, sizeof bytes);
    const std::uint8_t expectedHead[] = {0x02, 0x01, 'N', 0};
    EXPECT_EQ(std::memcmp(bytes, expectedHead, sizeof expectedHead), 0);
    const std::uint8_t expectedTail[] = {1, 34, 65, 0, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07};
    EXPECT_EQ(std::memcmp(bytes + 26, expectedTail, sizeof expectedTail), 0);
}
