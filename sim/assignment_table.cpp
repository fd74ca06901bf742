/*
 * Reads and writes the 8-byte assignment records inside the raw table image, maps point ids to
 * channels and back, and builds the empty and default images. Each record sits at slot *
 * kAssignmentRecordSize in the image, so the slot must be below kAssignmentSlots.
 */
#include "sim/assignment_table.h"

#include <algorithm>

#include "sim/random.h"
#include "transport/wire.h"

namespace sim {

AssignmentRecord ReadAssignment(const AssignmentImage& image, std::size_t slot) {
    const std::uint8_t* p = image.data() + slot * kAssignmentRecordSize;
    AssignmentRecord record;
    // Little-endian: the first three bytes hold the address, and the fourth byte, the top byte of
    // the same 32-bit word, holds the branch.
    record.zavAddress = le::ReadU32(p) & 0xFFFFFF;
    record.branch = p[3];
    record.pointId = le::ReadU16(p + 4);
    // The level is stored as its raw 16 bits, so kNoLevel (-32768) reads back unchanged.
    record.setLevel = static_cast<std::int16_t>(le::ReadU16(p + 6));
    return record;
}

void WriteAssignment(AssignmentImage& image, std::size_t slot, const AssignmentRecord& record) {
    std::uint8_t* p = image.data() + slot * kAssignmentRecordSize;
    le::WriteU32(
        p, (record.zavAddress & 0xFFFFFF) | (static_cast<std::uint32_t>(record.branch) << 24));
    le::WriteU16(p + 4, record.pointId);
    le::WriteU16(p + 6, static_cast<std::uint16_t>(record.setLevel));
}

// Ten ids per channel: id 18 gives (18 - 1) / 10 + 1 = 2, and PointIdOfChannel(2) gives 18 back.
int ChannelOfPointId(std::uint16_t pointId) { return pointId == 0 ? 0 : (pointId - 1) / 10 + 1; }

std::uint16_t PointIdOfChannel(int channel) { return static_cast<std::uint16_t>(10 * channel - 2); }

std::size_t ListedUnitCount(const AssignmentImage& image) {
    std::size_t count = 0;
    while (count < kAssignmentSlots && ReadAssignment(image, count).pointId != 0) ++count;
    return count;
}

AssignmentImage EmptyAssignments() {
    AssignmentImage image{};
    for (std::size_t slot = 0; slot < kAssignmentSlots; ++slot) WriteAssignment(image, slot, {});
    return image;
}

AssignmentImage DefaultAssignments(const SimConfig& config) {
    AssignmentImage image = EmptyAssignments();
    const int units = std::clamp(config.units, 0, kMaxUnits);
    const int unset = std::min(config.unsetUnits, units);
    // Ceiling of units / 16, but never below 8. With 200 units this is 13 per channel, so index 13
    // becomes channel 2, branch 1, address 2001.
    const int perChannel = std::max(8, (units + 15) / 16);
    SplitMix64 random(config.seed);
    // The floor of (i + 1) * unset / units rises exactly unset times over the loop. With 10 units
    // and unset 3, indexes 3, 6 and 9 get no level.
    for (int i = 0; i < units; ++i) {
        AssignmentRecord record;
        const int channel = i / perChannel + 1;
        record.branch = static_cast<std::uint8_t>(i % perChannel + 1);
        record.zavAddress = static_cast<std::uint32_t>(channel * 1000 + record.branch);
        record.pointId = PointIdOfChannel(channel);
        // Quarter-dB steps from -20 to -5 dBu; drawn for every unit so --unset keeps the others'.
        const int quarters = static_cast<int>(random.Below(61));
        // By default every tenth unit has no set level; --unset K spreads K of them evenly.
        const bool isUnset = unset < 0 ? i % 10 == 9 : (i + 1) * unset / units > i * unset / units;
        // (-80 + quarters) * 32 turns quarter-dB steps into 1/128 dBu: quarters 0 gives -2560 (-20
        // dBu), and 60 gives -640 (-5 dBu).
        record.setLevel = isUnset ? kNoLevel : static_cast<std::int16_t>((-80 + quarters) * 32);
        WriteAssignment(image, static_cast<std::size_t>(i), record);
    }
    return image;
}

}  // namespace sim
