/*
 * Builds the texts shown around a transfer. These are progress lines with comma-grouped byte
 * counts, an estimate of how many blocks an upload will take, and the note for an upload that did
 * not finish. A download is checked by comparing the sent records with the records read back; the
 * first differing record is described with one field's two values.
 */
#include "core/assign/transfer_report.h"

#include <algorithm>
#include <cstring>

std::string GroupedNumber(int value) {
    // Negates through long long, so the most negative int does not overflow. For "1234567" the
    // loop inserts at 4, then at 1, giving "1,234,567"; 2688 gives "2,688".
    std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return value < 0 ? "-" + digits : digits;
}

std::string TransferProgressText(std::string_view operation, int blocksDone, int blocksTotal,
                                 int bytesDone, int bytesTotal) {
    std::string text(operation);
    text += ": block " + std::to_string(blocksDone);
    // A total of 0 or less is shown as unknown, for example "Upload: block 3 (1,000 of 2,688
    // bytes)".
    if (blocksTotal > 0) text += " of " + std::to_string(blocksTotal);
    text += " (" + GroupedNumber(bytesDone) + " of " + GroupedNumber(bytesTotal) + " bytes)";
    return text;
}

int ExpectedUploadBlocks(int blocksDone, int bytesDone, int bytesTotal, int lastBlockBytes) {
    // With no block yet, or an empty last block, there is nothing to estimate, so it returns 0.
    if (blocksDone <= 0 || lastBlockBytes <= 0) return 0;
    const int left = bytesTotal > bytesDone ? bytesTotal - bytesDone : 0;
    // Assumes the remaining blocks are as large as the last one. With 2 blocks done, 1,000 of
    // 2,688 bytes and a last block of 500 bytes, 1,688 bytes are left, which takes 4 more blocks:
    // 6 in all.
    return blocksDone + (left + lastBlockBytes - 1) / lastBlockBytes;
}

std::string UploadArrivedText(int bytesArrived) {
    return GroupedNumber(bytesArrived) + " of " + GroupedNumber(kAssignmentImageSize) +
           " bytes had arrived; the table is unchanged.";
}

std::optional<RecordMismatch> FirstMismatch(const AssignmentRecords& sent,
                                            const AssignmentRecords& readBack, int bytes) {
    // Only whole records within the sent bytes are compared; 88 bytes compare 11 records.
    const int records = std::min(bytes, kAssignmentImageSize) / kAssignmentRecordSize;
    for (int slot = 0; slot < records; ++slot) {
        const AssignmentRecord& a = sent[static_cast<std::size_t>(slot)];
        const AssignmentRecord& b = readBack[static_cast<std::size_t>(slot)];
        if (std::memcmp(&a, &b, sizeof a) == 0) continue;
        // Fields are checked in the order address, branch, point id. If those three match, the
        // difference is reported as the set level.
        RecordMismatch mismatch{slot, RecordMismatch::Field::SetLevel, a, b};
        if (a.ZAV_Address != b.ZAV_Address)
            mismatch.field = RecordMismatch::Field::Address;
        else if (a.Branch_Number != b.Branch_Number)
            mismatch.field = RecordMismatch::Field::Branch;
        else if (a.Point_ID != b.Point_ID)
            mismatch.field = RecordMismatch::Field::PointId;
        return mismatch;
    }
    return std::nullopt;
}

namespace {

std::string FieldValue(RecordMismatch::Field field, const AssignmentRecord& record) {
    switch (field) {
        case RecordMismatch::Field::Address: return std::to_string(record.ZAV_Address);
        case RecordMismatch::Field::Branch: return std::to_string(record.Branch_Number);
        case RecordMismatch::Field::PointId:
            return std::to_string(record.Point_ID) + " (channel " +
                   std::to_string(ChannelOfPoint(record.Point_ID)) + ")";
        case RecordMismatch::Field::SetLevel: return FormatSetLevel(record.Set_Level);
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

const char* FieldName(RecordMismatch::Field field) {
    switch (field) {
        case RecordMismatch::Field::Address: return "ZAV address";
        case RecordMismatch::Field::Branch: return "branch";
        case RecordMismatch::Field::PointId: return "point id";
        case RecordMismatch::Field::SetLevel: return "set level";
    }
    return "";
}

}  // namespace

std::string MismatchText(const RecordMismatch& mismatch, int shownCount) {
    const AssignmentRecord& sent = mismatch.sent;
    // Slots count from 0 and records from 1 for the reader.
    const std::string number = std::to_string(mismatch.slot + 1);
    std::string record;
    // Slots at or past shownCount were sent as the terminator or as unused slots, so they have no
    // address to name.
    if (mismatch.slot >= shownCount)
        record = "record " + number + " (unused, after the shown records)";
    else
        record = "record " + number + " (ZAV address " + std::to_string(sent.ZAV_Address) +
                 ", channel " + std::to_string(ChannelOfPoint(sent.Point_ID)) + ", branch " +
                 std::to_string(sent.Branch_Number) + ")";
    // Example: "Download not verified: record 4 (ZAV address 12, channel 3, branch 1) reads back
    // with branch 2 instead of 1."
    return "Download not verified: " + record + " reads back with " + FieldName(mismatch.field) +
           " " + FieldValue(mismatch.field, mismatch.readBack) + " instead of " +
           FieldValue(mismatch.field, sent) + ".";
}
