// The Device's test schedules as the console holds them: the 36-byte record exactly as it travels
// (and as the Device stores it), the 20-slot table, the 2-second time values with their text form,
// and the small conversions the editor commits through. No widgets here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/device_commands.h"  // slots, record size, table bytes
#include "protocol/device_frame.h"     // little-endian layout guarantee

inline constexpr int kScheduleNameSize = 24;

// One time value counts 2-second steps since midnight; 43200 is 24:00:00, the end of the day.
inline constexpr std::uint16_t kScheduleDayEnd = 43200;

#pragma pack(push, 1)
struct ScheduleRecord {
    std::uint16_t sequenceNumber;  // 0 marks an empty slot
    char name[kScheduleNameSize];  // 8-bit characters, zero-filled; 24 characters have no zero
    std::uint8_t active;           // 0 = not active, anything else = active
    std::uint8_t weekDays;         // WeekDayBit values
    std::uint16_t testModes;       // TestModeBit values; bits without a control are kept as sent
    std::uint16_t startTime;
    std::uint16_t stopTime;
    std::uint16_t interval;
};
#pragma pack(pop)

static_assert(sizeof(ScheduleRecord) == kScheduleRecordSize);
static_assert(offsetof(ScheduleRecord, name) == 2);
static_assert(offsetof(ScheduleRecord, active) == 26);
static_assert(offsetof(ScheduleRecord, weekDays) == 27);
static_assert(offsetof(ScheduleRecord, testModes) == 28);
static_assert(offsetof(ScheduleRecord, startTime) == 30);
static_assert(offsetof(ScheduleRecord, stopTime) == 32);
static_assert(offsetof(ScheduleRecord, interval) == 34);

// Week-day bits, Sunday first; 127 is every day.
enum WeekDayBit : std::uint8_t {
    kSunday = 1,
    kMonday = 2,
    kTuesday = 4,
    kWednesday = 8,
    kThursday = 16,
    kFriday = 32,
    kSaturday = 64,
};
inline constexpr std::uint8_t kEveryDay = 127;

// The test-mode bits the editor has boxes for. The four "don't save" bits keep results of that
// kind from being saved or reported by the scheduled test.
enum TestModeBit : std::uint16_t {
    kDontSaveOK = 1,
    kDontSaveFault = 2,
    kDontSaveUnknown = 4,
    kDontSaveSet = 8,
    kLiveReport = 64,
    kReportComplete = 128,
    kNoKVRnetReport = 256,
    kNoFilteredZavFaults = 1024,
};

// The editor's copy of the Device's table, slot order = position on the Device.
struct ScheduleTable {
    std::array<ScheduleRecord, kScheduleSlots> records;

    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(records.data()); }
    const std::uint8_t* Bytes() const {
        return reinterpret_cast<const std::uint8_t*>(records.data());
    }
    void Clear();
};
static_assert(sizeof(ScheduleTable) == kScheduleTableBytes);

// "hh:mm:ss" of a time value; anything beyond the end of the day reads 24:00:00.
std::string ScheduleTimeText(std::uint16_t value);

// Reads an "hh:mm:ss" text by position (characters 1-2, 4-5, 7-8). Blank positions ('_' or
// space, as a masked edit leaves them) are skipped within a part; a part holding anything else,
// or nothing, counts as 0. Minutes and seconds above 59 become 59, odd seconds round down, and
// the result never exceeds 24:00:00.
std::uint16_t ParseScheduleTime(std::string_view text);

// A decimal integer (sign allowed, surrounding spaces ignored) cut to its low 16 bits; text
// that is no 32-bit integer keeps `previous`.
std::uint16_t ParseSequenceNumber(std::string_view text, std::uint16_t previous);

// The stored name: up to the first zero byte, never beyond the 24-byte field.
std::string ScheduleName(const ScheduleRecord& record);
// Stores up to 24 bytes of `name` and zero-fills the rest of the field.
void SetScheduleName(ScheduleRecord& record, std::string_view name);

// The selection list's text for the record in `slot` (0-based), e.g.
// "Rec: 3  Seq: 12 - Nightly (Active)".
std::string ScheduleItemText(int slot, const ScheduleRecord& record);
