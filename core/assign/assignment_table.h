// The ZAV assignment table as the console holds it: the Device's 336 records byte for byte, the
// number of them shown, and a free-text description per slot that never goes to the Device.
// Plain data and rules, no widgets: the window, the QA report and the tests share it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/device_commands.h"  // slots, record size, table bytes

// One entry of the Device's table, exactly as it travels (little-endian): bytes 0-2 the unit's
// address, byte 3 its branch, 4-5 the channel's point id, 6-7 the set level in 1/128 dBu.
// A default-constructed record is the empty record (00 00 00 00 00 00 00 80).
struct AssignmentRecord {
    std::uint32_t ZAV_Address : 24 = 0;   // 0 = no unit
    std::uint32_t Branch_Number : 8 = 0;  // 1-255; 0 = not assigned
    std::uint16_t Point_ID = 0;           // 0 marks an unused record
    std::int16_t Set_Level = -32768;      // -32768 = not set
};
static_assert(sizeof(AssignmentRecord) == 8, "the record is the Device's 8-byte table entry");

inline constexpr int kAssignmentImageSize = kAssignmentTableBytes;  // 2688
inline constexpr std::int16_t kSetLevelNotSet = -32768;
inline constexpr int kMaxChannel = 32;
// The largest point id the grid writes: channel 32.
inline constexpr std::uint16_t kMaxGridPointId = 318;
// Grid cells hold at most this address.
inline constexpr long long kMaxGridAddress = 999999;

// Channel c owns point ids 10c-9 ... 10c; 0 for an unused record.
inline int ChannelOfPoint(std::uint16_t pointId) {
    return pointId == 0 ? 0 : (pointId - 1) / 10 + 1;
}
// The point id the console writes for channel c (8, 18, 28, ...); 0 for c < 1, 318 above 32.
std::uint16_t PointOfChannel(long long channel);
inline bool IsUsed(const AssignmentRecord& record) { return record.Point_ID != 0; }

// A slot's description. The key remembers which record it was written for (bits 0-21 the low 22
// bits of the address, bits 22-31 the low 10 bits of the point id), so that it can follow the
// record when the table is reordered or read back from the Device.
struct DescriptionEntry {
    std::uint32_t key = 0;
    std::string text;  // UTF-8
};

std::uint32_t DescriptionKey(std::uint32_t address, std::uint16_t pointId);
std::uint32_t WithKeyAddress(std::uint32_t key, std::uint32_t address);
std::uint32_t WithKeyPoint(std::uint32_t key, std::uint16_t pointId);

// Reads a grid cell or file value (UTF-8) as a decimal integer (surrounding white space and a
// sign allowed); anything else, or a number beyond 64 bits, gives nothing.
std::optional<long long> ParseDecimal(std::string_view text);
// The level in dBu with two decimals, halves rounded away from zero: -12.50, 0.13 for 16/128.
std::string SetLevelDecimalText(std::int16_t level);
// "Not Set" or the level as SetLevelDecimalText writes it.
std::string FormatSetLevel(std::int16_t level);

class AssignmentTable {
public:
    AssignmentTable();

    std::array<AssignmentRecord, kAssignmentSlots> records;
    int count = 0;  // slots 0 ... count-1 are the records shown and sent
    std::array<DescriptionEntry, kAssignmentSlots> descriptions;  // position = slot

    // The 2,688-byte image that block transfers read and write.
    std::uint8_t* Image() { return reinterpret_cast<std::uint8_t*>(records.data()); }
    const std::uint8_t* Image() const {
        return reinterpret_cast<const std::uint8_t*>(records.data());
    }

    // Every slot becomes the empty record and the count 0; descriptions are kept.
    void ResetRecords();
    // Every description empty with key 0, in slot order.
    void ResetDescriptions();
    // Reorders the descriptions to follow the records they were written for (by address, or by
    // point id for records without an address); the rest get empty texts.
    void ReattachDescriptions();

    // Appends an empty record; false when the table is full.
    bool AddRecord();
    // Removes the record at slot and its description; later records and descriptions move up.
    void DeleteRecord(int slot);
    // Empties every slot from the first unused one on; without showAll the count ends there too.
    void ClearUnused(bool showAll);

    // The first shown record on this channel and branch, or nullptr.
    const AssignmentRecord* FindAssignment(int channel, int branch) const;

    // Grid commits: each parses its text with the field's current value as fallback and returns
    // true when the record changed (the table is then no longer synced).
    bool CommitChannel(int slot, std::string_view text);
    bool CommitPointId(int slot, std::string_view text);
    bool CommitBranch(int slot, std::string_view text);
    bool CommitAddress(int slot, std::string_view text);
    void CommitDescription(int slot, std::string_view text);

private:
    bool StorePointId(int slot, std::uint16_t pointId);
};
