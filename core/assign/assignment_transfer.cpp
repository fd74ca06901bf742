/*
 * Moves the assignment image between the table and the Device in blocks. An upload starts with
 * BeginUpload, and each request carries nextOffset and remaining; StoreUploadBlock copies each
 * reply into the records and advances that state until a reply says no more follows. A download
 * sizes its bytes from the count, NextDownloadBlock copies the next slice into DownloadState's
 * block, and DownloadRequestPayload frames it as offset, length and bytes. NextDownloadBlock reads
 * nextOffset but never advances it, so repeated calls give the same block until it is moved on.
 * The table overloads only pass table.records on.
 */
#include "core/assign/assignment_transfer.h"

#include <algorithm>
#include <cstring>

#include "protocol/device_frame.h"

void BeginUpload(UploadState& state) {
    state.nextOffset = 0;
    state.remaining = kAssignmentImageSize;
}

std::array<std::uint8_t, 4> UploadRequestPayload(const UploadState& state) {
    std::array<std::uint8_t, 4> payload{};
    le::WriteU16(payload.data(), state.nextOffset);
    le::WriteU16(payload.data() + 2, state.remaining);
    return payload;
}

std::optional<bool> StoreUploadBlock(AssignmentTable& table, UploadState& state,
                                     const std::uint8_t* payload, int payloadLength,
                                     bool moreFollows) {
    return StoreUploadBlock(table.records, state, payload, payloadLength, moreFollows);
}

std::optional<bool> StoreUploadBlock(AssignmentRecords& image, UploadState& state,
                                     const std::uint8_t* payload, int payloadLength,
                                     bool moreFollows) {
    // Bytes after the 4-byte header of offset and count. A payload of 100 bytes leaves 96; an
    // announced count of 200 becomes 96 and forces moreFollows to true.
    const int available = payloadLength - 4;
    if (available < 0) return std::nullopt;
    const int offset = le::ReadU16(payload);
    int count = le::ReadU16(payload + 2);
    if (count > available) {
        // Cut short on the way: ask for what is missing.
        count = available;
        moreFollows = true;
    }
    // Keeps the copy inside the 2,688-byte image. At offset 2,650 with count 96, at most 38 bytes
    // are stored. An offset at or past the end gives 0, and nothing is copied.
    count = std::clamp(count, 0, std::max(0, kAssignmentImageSize - offset));
    if (count > 0)
        std::memcpy(reinterpret_cast<std::uint8_t*>(image.data()) + offset, payload + 4,
                    static_cast<std::size_t>(count));
    // Advances by the bytes actually stored, not by the reply's offset, so the next request
    // resumes where this copy ended.
    state.nextOffset = static_cast<std::uint16_t>(state.nextOffset + count);
    // A Device that sends more than was asked must not make the remainder wrap around.
    state.remaining = static_cast<std::uint16_t>(std::max(0, state.remaining - count));
    return moreFollows;
}

int UploadedRecordCount(const AssignmentTable& table, bool showAll) {
    return UploadedRecordCount(table.records, showAll);
}

int UploadedRecordCount(const AssignmentRecords& records, bool showAll) {
    if (showAll) {
        // Searches from the end. The distance from rend is the last used slot's index plus one:
        // used slots 0 and 2 give 3, and no used slot gives 0.
        const auto last = std::find_if(records.rbegin(), records.rend(), IsUsed);
        return static_cast<int>(records.rend() - last);
    }
    // Index of the first unused slot; a table with every slot used gives kAssignmentSlots.
    return static_cast<int>(std::find_if_not(records.begin(), records.end(), IsUsed) -
                            records.begin());
}

int DownloadTotalBytes(int count, bool showAll) {
    // With count 10 and showAll false, 11 records go out (10 plus the empty terminator). With
    // count equal to kAssignmentSlots, min drops the terminator.
    const int records = showAll ? kAssignmentSlots : std::min(count + 1, kAssignmentSlots);
    return records * kAssignmentRecordSize;
}

bool NextDownloadBlock(const AssignmentTable& table, DownloadState& state, bool showAll) {
    return NextDownloadBlock(table.records, DownloadTotalBytes(table.count, showAll), state);
}

bool NextDownloadBlock(const AssignmentRecords& image, int totalBytes, DownloadState& state) {
    // A totalBytes beyond the image is capped, so the copy never reads past the records.
    const int total = std::min(totalBytes, kAssignmentImageSize);
    if (state.nextOffset >= total) return false;
    // Every block is full except possibly the last, which takes what is left.
    const int length = std::min(total - state.nextOffset, kDownloadBlockSize);
    std::memcpy(state.block, reinterpret_cast<const std::uint8_t*>(image.data()) + state.nextOffset,
                static_cast<std::size_t>(length));
    state.blockLength = static_cast<std::uint16_t>(length);
    return true;
}

int DownloadBlockCount(int totalBytes) {
    // Rounds up, so a partial last block counts; 0 bytes gives 0 blocks.
    return (totalBytes + kDownloadBlockSize - 1) / kDownloadBlockSize;
}

std::vector<std::uint8_t> DownloadRequestPayload(const DownloadState& state) {
    // Size follows blockLength, so the payload carries only the filled part of the block.
    std::vector<std::uint8_t> payload(4 + state.blockLength);
    le::WriteU16(payload.data(), state.nextOffset);
    le::WriteU16(payload.data() + 2, state.blockLength);
    std::memcpy(payload.data() + 4, state.block, state.blockLength);
    return payload;
}
