/*
 * Converts schedule values between their stored and text forms for the editor and the selection
 * list. It turns 2-second time values into "hh:mm:ss", reads sequence-number text into 16 bits,
 * and copies the fixed 24-byte name field to and from strings. Reading a typed time goes through
 * ReadScheduleTime, which also notes each correction; here only its value is kept.
 */
#include "core/schedules/schedule_table.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/schedules/schedule_time_entry.h"

void ScheduleTable::Clear() { std::memset(Bytes(), 0, kScheduleTableBytes); }

std::string ScheduleTimeText(std::uint16_t value) {
    const unsigned v = std::min<unsigned>(value, kScheduleDayEnd);
    char text[16];
    // Example: 1234 gives 1234 / 1800 = 0 hours, 1234 % 1800 / 30 = 41 minutes and 1234 % 30 = 4
    // steps, which is 8 seconds, so "00:41:08". Seconds always come out even.
    std::snprintf(text, sizeof text, "%2.2u:%2.2u:%2.2u", v / 1800, (v % 1800) / 30, (v % 30) * 2);
    return text;
}

std::uint16_t ParseScheduleTime(std::string_view text) { return ReadScheduleTime(text).value; }

std::uint16_t ParseSequenceNumber(std::string_view text, std::uint16_t previous) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return previous;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // from_chars takes no leading '+', so one is dropped here. "+-5" keeps its '+' and fails, and
    // so does a lone "+"; both return `previous`.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return previous;
    // Negative and large values wrap: -1 becomes 65535 and 70000 becomes 4464.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
}

std::string ScheduleName(const ScheduleRecord& record) {
    // A name that fills all 24 bytes has no zero byte, so the search stops at the end of the
    // field.
    const char* end = std::find(record.name, record.name + kScheduleNameSize, '\0');
    return std::string(record.name, end);
}

void SetScheduleName(ScheduleRecord& record, std::string_view name) {
    const std::size_t length = std::min<std::size_t>(name.size(), kScheduleNameSize);
    // Zeroing first clears what is left of a longer earlier name; a name over 24 bytes is cut off.
    std::memset(record.name, 0, kScheduleNameSize);
    if (length > 0) std::memcpy(record.name, name.data(), length);
}

std::string ScheduleItemText(int slot, const ScheduleRecord& record) {
    // The slot is 0-based, but the list shows it from 1.
    return "Rec: " + std::to_string(slot + 1) + "  Seq: " + std::to_string(record.sequenceNumber) +
           " - " + ScheduleName(record) + (record.active ? " (Active)" : " (Not Active)");
}
