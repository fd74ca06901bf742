// The numbers a transfer reports: grouped byte counts, the progress line, the expected block
// count, and which record and field of a read-back differs first.
#include "core/assign/transfer_report.h"

#include <gtest/gtest.h>

#include "tests/core/assign/assignment_records.h"

namespace {

TEST(TransferReportTest, GroupedNumbers) {
    const std::pair<int, const char*> cases[] = {
        {0, "0"},        {999, "999"},           {1000, "1,000"},
        {2688, "2,688"}, {1234567, "1,234,567"}, {-4096, "-4,096"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(GroupedNumber(value), text) << value;
}

TEST(TransferReportTest, ProgressLine) {
    EXPECT_EQ(TransferProgressText("Upload", 3, 6, 1344, 2688),
              "Upload: block 3 of 6 (1,344 of 2,688 bytes)");
    EXPECT_EQ(TransferProgressText("Upload", 0, 0, 0, 2688), "Upload: block 0 (0 of 2,688 bytes)");
}

TEST(TransferReportTest, ExpectedUploadBlocksFollowTheLastBlockSize) {
    const struct {
        int blocksDone, bytesDone, lastBlock, expected;
    } cases[] = {
        {0, 0, 0, 0},       // nothing known before the first block
        {1, 448, 448, 6},   // 448-byte blocks: six in all
        {1, 300, 300, 9},   // a short block: 2,388 bytes left in blocks of 300
        {2, 2688, 448, 2},  // done
        {3, 1344, 0, 0},    // a block that brought nothing predicts nothing
        {6, 2700, 460, 6},  // more than the image does not count backwards
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpectedUploadBlocks(c.blocksDone, c.bytesDone, 2688, c.lastBlock), c.expected)
            << c.blocksDone << " blocks, " << c.bytesDone << " bytes";
}

TEST(TransferReportTest, FirstMismatchIsTheFirstDifferingRecordWithinTheBytesSent) {
    AssignmentRecords sent{};
    sent[0] = MakeRecord({8, 1, 100, 0});
    sent[1] = MakeRecord({8, 2, 200, 0});
    sent[5] = MakeRecord({18, 1, 300, 0});
    EXPECT_FALSE(FirstMismatch(sent, sent, 2688));

    AssignmentRecords back = sent;
    back[5].Set_Level = 128;
    back[5].ZAV_Address = 301;  // two fields differ: the address is named
    back[1].Set_Level = 64;
    const auto mismatch = FirstMismatch(sent, back, 2688);
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->slot, 1);
    EXPECT_EQ(mismatch->field, RecordMismatch::Field::SetLevel);
    back[1] = sent[1];
    ASSERT_TRUE(FirstMismatch(sent, back, 48));
    EXPECT_EQ(FirstMismatch(sent, back, 48)->slot, 5);
    EXPECT_EQ(FirstMismatch(sent, back, 48)->field, RecordMismatch::Field::Address);
    // Bytes beyond what was sent are the Device's own business.
    EXPECT_FALSE(FirstMismatch(sent, back, 40));
}

}  // namespace
