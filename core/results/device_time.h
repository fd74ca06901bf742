// MS-DOS date and time words, the form in which the Device sends and receives dates and times:
// date = (year - 1980) << 9 | month << 5 | day; time = hour << 11 | minute << 5 | second / 2.
#pragma once

#include <cstdint>

struct DosDate {
    int year = 1980;
    int month = 0;
    int day = 0;
};
struct DosTime {
    int hour = 0;
    int minute = 0;
    int second = 0;  // always even
};

DosDate DecodeDosDate(std::uint16_t word);
DosTime DecodeDosTime(std::uint16_t word);

// Years outside 1980..2107 cannot be written; such a date-time encodes as 0 in both words.
struct DosDateTime {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};
// An odd second is sent as the even second below it.
DosDateTime EncodeDosDateTime(int year, int month, int day, int hour, int minute, int second);
