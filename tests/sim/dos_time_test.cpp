// Calendar conversions behind the Device clock and the MS-DOS date and time words.
#include <gtest/gtest.h>

#include "sim/dos_time.h"

namespace {

using sim::CivilTime;

TEST(DosTimeTest, WordsOfAKnownMoment) {
    // 7 December 2026 13:45:59: the odd second goes out as the even one below it.
    const CivilTime time{2026, 12, 7, 13, 45, 59};
    // The date word packs year minus 1980 into bits 9 to 15, month into bits 5 to 8 and day into
    // bits 0 to 4: 46 << 9 | 12 << 5 | 7 is 0x5D87.
    EXPECT_EQ(sim::DosDate(time), 0x5D87);
    // The time word packs hour into bits 11 to 15, minute into bits 5 to 10 and half the second
    // into bits 0 to 4: 13 << 11 | 45 << 5 | 29 is 0x6DBD.
    EXPECT_EQ(sim::DosTime(time), 0x6DBD);
    EXPECT_EQ(sim::FromDosDate(0x5D87)->day, 7);
    // Decoding doubles the five-bit seconds field, so 29 comes back as 58 and the odd second stays
    // lost.
    EXPECT_EQ(sim::FromDosTime(0x6DBD)->second, 58);
}

TEST(DosTimeTest, SecondsRoundTripAcrossLeapDaysAndCenturies) {
    for (const CivilTime time :
         {CivilTime{1970, 1, 1, 0, 0, 0}, CivilTime{2024, 2, 29, 23, 59, 59},
          CivilTime{2100, 3, 1, 12, 0, 0}, CivilTime{1969, 12, 31, 23, 59, 59}}) {
        // The 1969 case is one second before the count's zero, since 86401 below puts 1 January
        // 1970 midnight at zero, so negative counts must convert back too; the comparison goes
        // through the formatted text, which shows all six fields.
        const CivilTime back = sim::SecondsToCivil(sim::CivilToSeconds(time));
        EXPECT_EQ(sim::FormatDeviceTime(back), sim::FormatDeviceTime(time));
    }
    EXPECT_EQ(sim::CivilToSeconds({1970, 1, 2, 0, 0, 1}), 86401);
}

TEST(DosTimeTest, DeviceTimeTextIsZeroPaddedDayMonthYearAndTime) {
    const struct {
        sim::CivilTime time;
        const char* text;
    } cases[] = {
        {{2026, 12, 3, 4, 5, 6}, "03/12/2026 04:05:06"},
        {{1980, 1, 1, 0, 0, 0}, "01/01/1980 00:00:00"},
        {{2107, 12, 31, 23, 59, 59}, "31/12/2107 23:59:59"},
        {{812, 7, 9, 10, 11, 12}, "09/07/0812 10:11:12"},
    };
    for (const auto& c : cases) {
        sim::DeviceTimeText buffer;
        EXPECT_EQ(sim::FormatDeviceTime(c.time, buffer), c.text);
        EXPECT_EQ(sim::FormatDeviceTime(c.time), c.text);
    }
}

TEST(DosTimeTest, InvalidWordsAreRefused) {
    EXPECT_FALSE(sim::FromDosDate((46 << 9) | (0 << 5) | 1));   // month 0
    EXPECT_FALSE(sim::FromDosDate((46 << 9) | (1 << 5) | 0));   // day 0
    EXPECT_FALSE(sim::FromDosDate((47 << 9) | (2 << 5) | 29));  // 29 February 2027
    EXPECT_TRUE(sim::FromDosDate((44 << 9) | (2 << 5) | 29));   // 29 February 2024
    EXPECT_FALSE(sim::FromDosTime((12 << 11) | (60 << 5)));     // minute 60
    EXPECT_FALSE(sim::FromDosTime((12 << 11) | 30));            // second 60
}

TEST(DosTimeTest, DatesOutsideTheWordsRangeAreClamped) {
    // Years outside 1980 to 2107 cannot fit the seven-bit year field, so 1975 pins it at 0 and
    // 2200 at 127.
    EXPECT_EQ(sim::DosDate({1975, 6, 1, 0, 0, 0}) >> 9, 0);
    EXPECT_EQ(sim::DosDate({2200, 6, 1, 0, 0, 0}) >> 9, 127);
}

}  // namespace
