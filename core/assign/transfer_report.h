// What the assignment window says about a transfer with the Device: its progress, how far a
// failed upload got, and the first record a download's read-back disagrees on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/assign/assignment_transfer.h"

// 2688 as "2,688".
std::string GroupedNumber(int value);

// "Upload: block 3 of 6 (1,344 of 2,688 bytes)"; without " of 6" when blocksTotal is 0 (not
// known yet).
std::string TransferProgressText(std::string_view operation, int blocksDone, int blocksTotal,
                                 int bytesDone, int bytesTotal);

// Blocks an upload is expected to take when the Device goes on sending blocks the size of its
// last one; 0 before the first block.
int ExpectedUploadBlocks(int blocksDone, int bytesDone, int bytesTotal, int lastBlockBytes);

// The line a failed upload adds under its message: "1,024 of 2,688 bytes had arrived; the table
// is unchanged."
std::string UploadArrivedText(int bytesArrived);

// The first record that read back differently from what was sent, and the first of its fields
// that differs (in the grid's order: address, branch, point id, set level).
struct RecordMismatch {
    enum class Field { Address, Branch, PointId, SetLevel };
    int slot = 0;
    Field field = Field::Address;
    AssignmentRecord sent;
    AssignmentRecord readBack;
};

// Compares the first `bytes` bytes of both images; nothing when they agree.
std::optional<RecordMismatch> FirstMismatch(const AssignmentRecords& sent,
                                            const AssignmentRecords& readBack, int bytes);

// Names the record as the grid shows it (its record number, address, channel and branch; a
// record after the shown ones is an unused one that went out with them) and the field:
// "Download not verified: record 3 (ZAV address 1002, channel 1, branch 3) reads back with
// branch 4 instead of 3."
std::string MismatchText(const RecordMismatch& mismatch, int shownCount);
