/*
 * Implements the table's record edits and the keys that tie each free-text description to its
 * record. A key packs the low 22 address bits and the low 10 point-id bits. The commit methods
 * parse grid text with ParseDecimal, clamp it, and update the record together with its slot's key.
 * ReattachDescriptions uses these keys to move each description to the slot whose record matches
 * after a sort or a reload. The set-level text and the channel and point conversions are shared by
 * the grid and the listing.
 */
#include "core/assign/assignment_table.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/assign/utf8_text.h"

namespace {

constexpr std::uint32_t kKeyAddressMask = 0x3FFFFF;  // bits 0-21
constexpr int kKeyPointShift = 22;
constexpr std::uint32_t kKeyPointMask = 0x3FF;  // 10 bits

bool DescriptionMatches(std::uint32_t key, const AssignmentRecord& record) {
    const std::uint32_t addressBits = key & kKeyAddressMask;
    if (addressBits != (record.ZAV_Address & kKeyAddressMask)) return false;
    // The address bits must agree. The point id is compared only when they are 0, so the key for
    // address 5 on point 8 still matches address 5 on point 18.
    return addressBits != 0 || (key >> kKeyPointShift) == (record.Point_ID & kKeyPointMask);
}

}  // namespace

std::uint16_t PointOfChannel(long long channel) {
    if (channel < 1) return 0;
    if (channel > kMaxChannel) return kMaxGridPointId;
    // Channel 1 gives 8, channel 3 gives 28 and channel 32 gives 318; larger channels clamp to
    // 318.
    return static_cast<std::uint16_t>(10 * channel - 2);
}

std::uint32_t DescriptionKey(std::uint32_t address, std::uint16_t pointId) {
    return WithKeyPoint(WithKeyAddress(0, address), pointId);
}

std::uint32_t WithKeyAddress(std::uint32_t key, std::uint32_t address) {
    return (key & ~kKeyAddressMask) | (address & kKeyAddressMask);
}

std::uint32_t WithKeyPoint(std::uint32_t key, std::uint16_t pointId) {
    // Keeps the address bits and replaces the point bits: point 8 adds 8 << 22 = 0x02000000.
    return (key & kKeyAddressMask) | ((pointId & kKeyPointMask) << kKeyPointShift);
}

std::optional<long long> ParseDecimal(std::string_view text) {
    std::string_view trimmed = TrimUnicodeSpace(text);
    if (trimmed.empty()) return std::nullopt;
    // Only a sign and decimal digits: no hex, no exponent, no group separators.
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        // A sign is accepted only first and only with more characters after it, so "-" and "+-5"
        // both fail.
        const bool sign = i == 0 && (c == '+' || c == '-') && trimmed.size() > 1;
        if (!sign && (c < '0' || c > '9')) return std::nullopt;
    }
    // std::from_chars rejects a leading '+', so it is stripped first.
    if (trimmed.front() == '+') trimmed.remove_prefix(1);
    long long value = 0;
    const char* const last = trimmed.data() + trimmed.size();
    const auto [end, error] = std::from_chars(trimmed.data(), last, value);
    // A value beyond long long gives result_out_of_range here, and so nothing.
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

std::string SetLevelDecimalText(std::int16_t level) {
    // level / 128 is exact in binary, so its hundredths round on whole numbers.
    const long magnitude = std::labs(static_cast<long>(level)) * 100;
    // -1600 gives (160000 + 64) / 128 = 1250 hundredths, written as "-12.50"; -1 gives (100 + 64)
    // / 128 = 1, written as "-0.01".
    const long hundredths = (magnitude + 64) / 128;
    std::string text = (level < 0 ? "-" : "") + std::to_string(hundredths / 100) + '.';
    text += static_cast<char>('0' + hundredths % 100 / 10);
    text += static_cast<char>('0' + hundredths % 10);
    return text;
}

std::string FormatSetLevel(std::int16_t level) {
    if (level == kSetLevelNotSet) return "Not Set";
    return SetLevelDecimalText(level);
}

AssignmentTable::AssignmentTable() {
    ResetRecords();
    ResetDescriptions();
}

void AssignmentTable::ResetRecords() {
    records.fill(AssignmentRecord{});
    count = 0;
}

void AssignmentTable::ResetDescriptions() { descriptions.fill(DescriptionEntry{}); }

void AssignmentTable::ReattachDescriptions() {
    // Each entry moves into an optional so that a matched entry can be taken only once.
    std::array<std::optional<DescriptionEntry>, kAssignmentSlots> old;
    for (int i = 0; i < kAssignmentSlots; ++i) old[i] = std::move(descriptions[i]);

    std::array<std::optional<DescriptionEntry>, kAssignmentSlots> attached;
    // Shown slots claim, in slot order, the first unclaimed entry that matches; two records with
    // the same address receive those entries in their old order.
    for (int i = 0; i < count; ++i) {
        for (auto& entry : old) {
            if (entry && DescriptionMatches(entry->key, records[i])) {
                attached[i] = std::move(*entry);
                entry.reset();
                break;
            }
        }
    }

    // The entries left over fill the gaps in their old order, renamed for their new slot.
    auto next = old.begin();
    for (int i = 0; i < kAssignmentSlots; ++i) {
        if (attached[i]) {
            descriptions[i] = std::move(*attached[i]);
            continue;
        }
        // There are 336 entries and 336 slots, so an unclaimed entry is always left for each
        // unfilled slot.
        next = std::find_if(next, old.end(), [](const auto& entry) { return entry.has_value(); });
        descriptions[i] = std::move(**next);
        next->reset();
        // The leftover entry gets a key for its new record and loses its text, so stale text never
        // lands on another record.
        descriptions[i].key = DescriptionKey(records[i].ZAV_Address, records[i].Point_ID);
        descriptions[i].text.clear();
    }
}

bool AssignmentTable::AddRecord() {
    if (count >= kAssignmentSlots) return false;
    // Overwrites the slot, because a slot at or past count may still hold old data when showAll
    // kept it.
    records[count] = AssignmentRecord{};
    ++count;
    return true;
}

void AssignmentTable::DeleteRecord(int slot) {
    if (count <= 0 || slot < 0 || slot >= count) return;
    // Records after the slot move up one place. The whole description array rotates, so the
    // deleted description reaches the end and is emptied there.
    std::move(records.begin() + slot + 1, records.begin() + count, records.begin() + slot);
    --count;
    records[count] = AssignmentRecord{};

    std::rotate(descriptions.begin() + slot, descriptions.begin() + slot + 1, descriptions.end());
    descriptions.back() = DescriptionEntry{};
}

void AssignmentTable::ClearUnused(bool showAll) {
    // Searches all 336 slots, not just the shown ones. With showAll the count stays, so shown
    // slots past the first unused one become empty records.
    const auto firstUnused = std::find_if(records.begin(), records.end(),
                                          [](const AssignmentRecord& r) { return !IsUsed(r); });
    const int first = static_cast<int>(firstUnused - records.begin());
    if (!showAll) count = first;
    std::fill(records.begin() + first, records.end(), AssignmentRecord{});
    std::fill(descriptions.begin() + first, descriptions.end(), DescriptionEntry{});
}

const AssignmentRecord* AssignmentTable::FindAssignment(int channel, int branch) const {
    for (int i = 0; i < count; ++i) {
        const AssignmentRecord& record = records[i];
        if (ChannelOfPoint(record.Point_ID) == channel &&
            static_cast<int>(record.Branch_Number) == branch)
            return &record;
    }
    return nullptr;
}

bool AssignmentTable::StorePointId(int slot, std::uint16_t pointId) {
    // Storing the same point id returns false and leaves the key untouched.
    if (records[slot].Point_ID == pointId) return false;
    records[slot].Point_ID = pointId;
    descriptions[slot].key = WithKeyPoint(descriptions[slot].key, pointId);
    return true;
}

bool AssignmentTable::CommitChannel(int slot, std::string_view text) {
    // Text that is not a number keeps the current channel, but the point id is still normalised: a
    // stored 25 (channel 3) becomes 28, and the method returns true.
    const long long channel = ParseDecimal(text).value_or(ChannelOfPoint(records[slot].Point_ID));
    return StorePointId(slot, PointOfChannel(channel));
}

bool AssignmentTable::CommitPointId(int slot, std::string_view text) {
    const long long value = ParseDecimal(text).value_or(records[slot].Point_ID);
    // A typed point id snaps to its channel's point: 25 gives channel 3 and stores 28, while 0 or
    // a negative gives channel 0 and point id 0, which marks the record unused.
    const long long channel = value >= 1 ? (value - 1) / 10 + 1 : 0;
    return StorePointId(slot, PointOfChannel(channel));
}

bool AssignmentTable::CommitBranch(int slot, std::string_view text) {
    // Negative numbers are clamped to 0 rather than wrapped into the byte; text that is no
    // number keeps the branch.
    const std::optional<long long> typed = ParseDecimal(text);
    if (!typed) return false;
    // 300 is stored as 255 and -4 as 0.
    const long long branch = std::clamp(*typed, 0LL, 255LL);
    if (branch == records[slot].Branch_Number) return false;
    records[slot].Branch_Number = static_cast<std::uint32_t>(branch);
    return true;
}

bool AssignmentTable::CommitAddress(int slot, std::string_view text) {
    // As for the branch; an address above the grid's limit that came from the Device or a file
    // stays as it is unless a new number is typed.
    const std::optional<long long> typed = ParseDecimal(text);
    if (!typed) return false;
    const long long address = std::clamp(*typed, 0LL, kMaxGridAddress);
    if (address == records[slot].ZAV_Address) return false;
    records[slot].ZAV_Address = static_cast<std::uint32_t>(address);
    // The key's address bits follow the new address; the point bits stay.
    descriptions[slot].key = WithKeyAddress(descriptions[slot].key, records[slot].ZAV_Address);
    return true;
}

void AssignmentTable::CommitDescription(int slot, std::string_view text) {
    // Only the text changes; the key still names the record the description was written for.
    descriptions[slot].text = std::string(text);
}
