/*
 * Packs and unpacks the MS-DOS bit fields. Decoding checks nothing, so a word can yield month 0 or
 * 15, and encoding checks only the year.
 */
#include "core/results/device_time.h"

DosDate DecodeDosDate(std::uint16_t word) {
    // For example, 0x5A21 gives 1980 + 45 = 2025, month 1, day 1.
    return {1980 + (word >> 9), (word >> 5) & 0x0F, word & 0x1F};
}

DosTime DecodeDosTime(std::uint16_t word) {
    // The seconds field counts 2-second steps, so a field value of 17 decodes to 34 s.
    return {word >> 11, (word >> 5) & 0x3F, 2 * (word & 0x1F)};
}

DosDateTime EncodeDosDateTime(int year, int month, int day, int hour, int minute, int second) {
    // An unwritable year yields the all-zero default words.
    if (year < 1980 || year > 2107) return {};
    const auto date = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    const auto time = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
    return {date, time};
}
