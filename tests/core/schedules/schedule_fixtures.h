// Hand-built schedule records and Device replies for the schedule tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/device_frame.h"
#include "core/schedules/schedule_table.h"

inline ScheduleRecord MakeSchedule(std::uint16_t sequence, const std::string& name,
                                   std::uint8_t active = 1, std::uint8_t weekDays = kEveryDay,
                                   std::uint16_t testModes = 0, std::uint16_t start = 0,
                                   std::uint16_t stop = kScheduleDayEnd,
                                   std::uint16_t interval = 30) {
    ScheduleRecord record{};
    record.sequenceNumber = sequence;
    SetScheduleName(record, name);
    record.active = active;
    record.weekDays = weekDays;
    record.testModes = testModes;
    record.startTime = start;
    record.stopTime = stop;
    record.interval = interval;
    return record;
}

// The Device's 720 table bytes with `records` in the first slots and zeros after them.
inline std::vector<std::uint8_t> TableBytes(const std::vector<ScheduleRecord>& records) {
    std::vector<std::uint8_t> bytes(kScheduleTableBytes, 0);
    if (!records.empty())
        std::memcpy(bytes.data(), records.data(), records.size() * sizeof(ScheduleRecord));
    return bytes;
}

// A table-block read reply payload: offset, count as announced, then `data` (which may hold
// fewer bytes than announced).
inline std::vector<std::uint8_t> BlockReply(std::uint16_t offset, std::uint16_t count,
                                            const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> payload(4 + data.size());
    le::WriteU16(payload.data(), offset);
    le::WriteU16(payload.data() + 2, count);
    if (!data.empty()) std::memcpy(payload.data() + 4, data.data(), data.size());
    return payload;
}

// `count` bytes of `table` from `offset`, as a reply carrying all it announces.
inline std::vector<std::uint8_t> TableSlice(const std::vector<std::uint8_t>& table, int offset,
                                            int count) {
    return BlockReply(
        static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(count),
        std::vector<std::uint8_t>(table.begin() + offset, table.begin() + offset + count));
}

inline std::uint16_t RequestOffset(const std::vector<std::uint8_t>& payload) {
    return le::ReadU16(payload.data());
}
inline std::uint16_t RequestCount(const std::vector<std::uint8_t>& payload) {
    return le::ReadU16(payload.data() + 2);
}
