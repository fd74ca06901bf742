#include "sim/schedule_table.h"

#include <algorithm>
#include <cstring>

#include "transport/wire.h"

namespace sim {
namespace {

constexpr std::uint16_t TimeOfDay(int hours, int minutes) {
    return static_cast<std::uint16_t>(hours * 1800 + minutes * 30);
}

}  // namespace

void WriteSchedule(ScheduleImage& image, std::size_t slot, const ScheduleEntry& entry) {
    std::uint8_t* p = image.data() + slot * kScheduleRecordSize;
    std::memset(p, 0, kScheduleRecordSize);
    le::WriteU16(p, entry.sequence);
    std::memcpy(p + 2, entry.name.data(), std::min<std::size_t>(entry.name.size(), 24));
    p[26] = entry.active ? 1 : 0;
    p[27] = entry.weekDays;
    le::WriteU16(p + 28, entry.testModes);
    le::WriteU16(p + 30, entry.start);
    le::WriteU16(p + 32, entry.stop);
    le::WriteU16(p + 34, entry.interval);
}

ScheduleImage DefaultSchedules() {
    ScheduleImage image{};
    // Every day 02:00-04:00, hourly, report when complete.
    WriteSchedule(image, 0,
                  {8, "Nightly full test", true, 127, 128, TimeOfDay(2, 0), TimeOfDay(4, 0),
                   TimeOfDay(1, 0)});
    // Monday to Friday in working hours, hourly, live report, OK results not saved.
    WriteSchedule(image, 1,
                  {12, "Working hours check", true, 62, 64 | 1, TimeOfDay(8, 0), TimeOfDay(18, 0),
                   TimeOfDay(1, 0)});
    // Saturday and Sunday at noon, every ten minutes for half an hour; switched off.
    WriteSchedule(image, 2,
                  {3, "Weekend spot check", false, 65, 0, TimeOfDay(12, 0), TimeOfDay(12, 30),
                   TimeOfDay(0, 10)});
    return image;
}

}  // namespace sim
