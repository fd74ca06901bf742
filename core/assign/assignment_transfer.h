// Moving the assignment table to and from the Device in blocks of its 2,688-byte image (target
// 0xFFD8): the transfer state, the request payloads and what one reply does to the table. The
// window sends the requests and shows the outcome.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/assign/assignment_table.h"
#include "protocol/device_commands.h"

// The most a download request carries: 58 records.
inline constexpr int kDownloadBlockSize = kMaxWriteBlockBytes;

// Also the upload request's payload: where the next block starts and how much is still wanted.
struct UploadState {
    std::uint16_t nextOffset = 0;
    std::uint16_t remaining = 0;
};

// Also the download request's payload: offset, length and the bytes of the block.
struct DownloadState {
    std::uint16_t nextOffset = 0;
    std::uint16_t blockLength = 0;
    std::uint8_t block[kDownloadBlockSize] = {};
};

// The 336 records as they travel: an upload's staging image, a download's snapshot.
using AssignmentRecords = std::array<AssignmentRecord, kAssignmentSlots>;

// The first request asks for the whole image.
void BeginUpload(UploadState& state);
std::array<std::uint8_t, 4> UploadRequestPayload(const UploadState& state);

// Stores one upload reply's block (payload: offset, announced count, data) into the image and
// advances the state. Returns whether more data follows, or nothing when the payload is too short
// to hold offset and count. A reply carrying less than it announces asks for the rest; bytes
// beyond the image are dropped.
std::optional<bool> StoreUploadBlock(AssignmentRecords& image, UploadState& state,
                                     const std::uint8_t* payload, int payloadLength,
                                     bool moreFollows);
std::optional<bool> StoreUploadBlock(AssignmentTable& table, UploadState& state,
                                     const std::uint8_t* payload, int payloadLength,
                                     bool moreFollows);

// The count after an upload: with showAll up to the last used slot (gaps kept), otherwise up to
// the first unused slot.
int UploadedRecordCount(const AssignmentRecords& records, bool showAll);
int UploadedRecordCount(const AssignmentTable& table, bool showAll);

// Bytes a download sends: every slot with showAll; otherwise the shown records and the empty
// record that ends the list (no terminator for a full table).
int DownloadTotalBytes(int count, bool showAll);
// Fills the next block from the image; false when everything has been sent.
bool NextDownloadBlock(const AssignmentTable& table, DownloadState& state, bool showAll);
// The same from a snapshot taken when the download started, totalBytes of it going out.
bool NextDownloadBlock(const AssignmentRecords& image, int totalBytes, DownloadState& state);
// Blocks a download of totalBytes takes.
int DownloadBlockCount(int totalBytes);
std::vector<std::uint8_t> DownloadRequestPayload(const DownloadState& state);
