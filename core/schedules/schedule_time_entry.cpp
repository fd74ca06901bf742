/*
 * Reads a masked "hh:mm:ss" text two characters at a time at fixed positions and turns it into
 * 2-second steps. Each correction it makes sets a bit. ScheduleTimeHint then turns those bits into
 * a text that says why a field shows something other than what was typed.
 */
#include "core/schedules/schedule_time_entry.h"

#include <algorithm>

#include "core/schedules/schedule_table.h"

namespace {

bool IsBlank(char c) { return c == '_' || c == ' '; }

struct TimePart {
    unsigned value = 0;
    bool empty = true;  // no digit, or something that is no digit: counts as 0
};

// Reads at most two characters from `first`; a text that ends sooner just ends the part. "_5"
// gives 5, while "1x" gives an empty part worth 0, because any character that is neither a digit
// nor blank throws away the whole part.
TimePart ReadPart(std::string_view text, std::size_t first) {
    TimePart part;
    for (std::size_t i = first; i < first + 2 && i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) continue;
        if (c < '0' || c > '9') return {};
        part.value = part.value * 10 + static_cast<unsigned>(c - '0');
        part.empty = false;
    }
    return part;
}

}  // namespace

ScheduleTimeEntry ReadScheduleTime(std::string_view text) {
    ScheduleTimeEntry entry;
    const TimePart hours = ReadPart(text, 0);
    const TimePart minutes = ReadPart(text, 3);
    const TimePart seconds = ReadPart(text, 6);
    // One bit covers an empty hours, minutes or seconds part alike.
    if (hours.empty || minutes.empty || seconds.empty) entry.fixes |= kTimeEmptyPart;
    if (minutes.value > 59) entry.fixes |= kTimeMinutesCapped;
    if (seconds.value > 59) entry.fixes |= kTimeSecondsCapped;
    const unsigned secondsKept = std::min(seconds.value, 59u);
    if (secondsKept % 2 != 0) entry.fixes |= kTimeOddSecond;
    // Example "01:75:07": minutes are capped at 59, and the odd 7 seconds become 3 steps, so 1800
    // + 1770 + 3 = 3573, read back as 01:59:06. Hours are not capped; at most 99 * 1800 = 178200,
    // which the end-of-day check below catches.
    const unsigned value = hours.value * 1800 + std::min(minutes.value, 59u) * 30 + secondsKept / 2;
    if (value > kScheduleDayEnd) {
        // Past the end of the day nothing else about the text matters any more.
        entry.fixes = (entry.fixes & kTimeEmptyPart) | kTimePastDayEnd;
        entry.value = kScheduleDayEnd;
    } else {
        entry.value = static_cast<std::uint16_t>(value);
    }
    return entry;
}

std::string ScheduleTimeHint(std::string_view field, const ScheduleTimeEntry& entry) {
    if (entry.fixes == kTimeAsTyped) return {};
    // The order of this table is the order of the reasons in the hint: the end of the day first,
    // the empty part last.
    static constexpr struct {
        ScheduleTimeFix fix;
        const char* reason;
    } kReasons[] = {{kTimePastDayEnd, "the day ends at 24:00:00"},
                    {kTimeMinutesCapped, "minutes go up to 59"},
                    {kTimeSecondsCapped, "seconds go up to 59"},
                    {kTimeOddSecond, "the Device counts in 2-second steps"},
                    {kTimeEmptyPart, "an empty part counts as 0"}};
    std::string hint = std::string(field) + " set to " + ScheduleTimeText(entry.value) + ":";
    const char* separator = " ";
    for (const auto& reason : kReasons) {
        if ((entry.fixes & reason.fix) == 0) continue;
        hint += separator;
        hint += reason.reason;
        // The first reason follows the colon after a space; the ones after it are joined with ";
        // ".
        separator = "; ";
    }
    return hint;
}
