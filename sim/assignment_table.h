// The Device's ZAV assignment table: 336 records of 8 bytes, kept as the raw image the console
// reads and writes in blocks. The test side takes its ZAV units from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/device_commands.h"
#include "sim/sim_config.h"

namespace sim {

inline constexpr std::size_t kAssignmentRecordSize = ::kAssignmentRecordSize;
inline constexpr std::size_t kAssignmentSlots = ::kAssignmentSlots;
inline constexpr std::size_t kAssignmentBytes = kAssignmentTableBytes;
inline constexpr std::int16_t kNoLevel = -32768;

using AssignmentImage = std::array<std::uint8_t, kAssignmentBytes>;

struct AssignmentRecord {
    std::uint32_t zavAddress = 0;  // 24 bits
    std::uint8_t branch = 0;
    std::uint16_t pointId = 0;         // 0: unused record
    std::int16_t setLevel = kNoLevel;  // 1/128 dBu

    bool operator==(const AssignmentRecord&) const = default;
};

AssignmentRecord ReadAssignment(const AssignmentImage& image, std::size_t slot);
void WriteAssignment(AssignmentImage& image, std::size_t slot, const AssignmentRecord& record);

// Channel c owns point ids 10c-9 .. 10c; point id 0 belongs to no channel.
int ChannelOfPointId(std::uint16_t pointId);
std::uint16_t PointIdOfChannel(int channel);

// The units the Device tests: the records from slot 0 up to the first unused one. The console
// ends a downloaded list with an empty record, so records behind it are leftovers.
std::size_t ListedUnitCount(const AssignmentImage& image);

// Every slot empty (address 0, branch 0, point id 0, no set level).
AssignmentImage EmptyAssignments();

// config.units units spread over channels 1..16 (at least 8 branches per channel), ZAV address
// channel * 1000 + branch, set levels between -20 and -5 dBu chosen by the seed, and
// config.unsetUnits of them (by default every tenth) without a set level.
AssignmentImage DefaultAssignments(const SimConfig& config);

}  // namespace sim
