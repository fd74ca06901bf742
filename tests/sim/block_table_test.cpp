// Block reads and writes of the assignment and schedule tables, driven the way the console
// drives them.
#include <cstring>
#include <string>

#include "sim/block_transfer.h"
#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

// The same read and write codes the schedule loader sends.
constexpr std::uint16_t kReadBlock = 0x0C00;
constexpr std::uint16_t kWriteBlock = 0x0C01;

struct Transfer {
    Bytes image;
    int replies = 0;
    // Reply size minus the wire header, i.e. the 4-byte offset and count plus the data.
    std::size_t largestData = 0;  // largest reply data block
};

class BlockTableTest : public SimFixture {
protected:
    // Reads like the assignment upload: ask for what is still missing until no more follows.
    Transfer ReadWhole(std::uint16_t target, std::size_t size, bool askRemaining) {
        Transfer transfer;
        // 0xEE marks bytes no reply has filled.
        transfer.image.assign(size, 0xEE);
        std::size_t offset = 0;
        // The guard keeps a device that never clears its more flag from looping forever.
        for (int guard = 0; guard < 1000; ++guard) {
            const std::uint16_t count =
                static_cast<std::uint16_t>(askRemaining ? size - offset : size);
            const sim::ServeOutcome outcome =
                Serve({target, kReadBlock, Words({static_cast<std::uint16_t>(offset), count})});
            const Reply reply = *DecodeReply(outcome.reply);
            ++transfer.replies;
            transfer.largestData =
                std::max(transfer.largestData, outcome.reply.size() - wire::kHeaderSize);
            EXPECT_EQ(reply.status, 0);
            EXPECT_EQ(reply.Word(0), offset) << "reply repeats the offset";
            // The carried count sits after the 2-byte offset, and the data follows at byte 4.
            const std::size_t got = reply.Word(2);
            EXPECT_EQ(reply.payload.size(), 4 + got) << "count matches the data carried";
            // The data is placed at the requested offset; the check above makes that equal to the
            // offset the reply repeats.
            std::memcpy(transfer.image.data() + offset, reply.payload.data() + 4, got);
            offset += got;
            if (!reply.More()) break;
        }
        return transfer;
    }

    Reply ReadAt(std::uint16_t target, std::uint16_t offset, std::uint16_t count) {
        return Ask(target, kReadBlock, Words({offset, count}));
    }
};

TEST_F(BlockTableTest, AssignmentUploadGetsTheWholeTableInWholeRecordBlocks) {
    const Transfer transfer = ReadWhole(kTargetAssignments, 2688, true);
    const sim::AssignmentImage& table = Device().State().assignments;
    EXPECT_EQ(transfer.image, Bytes(table.begin(), table.end()));
    // 2688 bytes at 448 per reply gives 6 replies.
    EXPECT_EQ(transfer.replies, 6);                  // 56 records (448 bytes) a reply
    EXPECT_EQ(transfer.largestData, 14u + 4 + 448);  // within the console's 470 bytes
}

TEST_F(BlockTableTest, DefaultAssignmentTableHoldsTheUnitsThenEmptyRecords) {
    config.units = 36;
    const sim::AssignmentImage& table = Device().State().assignments;
    EXPECT_EQ(sim::ListedUnitCount(table), 36u);
    const sim::AssignmentRecord first = sim::ReadAssignment(table, 0);
    EXPECT_EQ(first.zavAddress, 1001u);
    EXPECT_EQ(first.branch, 1);
    EXPECT_EQ(first.pointId, 8);
    EXPECT_NE(first.setLevel, sim::kNoLevel);
    EXPECT_EQ(sim::ReadAssignment(table, 9).setLevel, sim::kNoLevel);
    const sim::AssignmentRecord last = sim::ReadAssignment(table, 35);
    EXPECT_EQ(last.zavAddress, 5004u);
    EXPECT_EQ(last.pointId, 48);
    const Bytes empty = {0, 0, 0, 0, 0, 0, 0, 0x80};
    // Slots 36 to 335 hold the empty pattern; 336 slots × 8 bytes = 2688.
    for (std::size_t slot = 36; slot < 336; ++slot)
        ASSERT_EQ(Bytes(table.begin() + slot * 8, table.begin() + slot * 8 + 8), empty) << slot;
}

TEST_F(BlockTableTest, SmallerMaxBlockSplitsRecordsAndStillReassembles) {
    // With a 100-byte limit, blocks no longer end on 8-byte record boundaries, yet placing each
    // reply by its offset still rebuilds the table.
    config.maxBlock = 100;
    const Transfer transfer = ReadWhole(kTargetAssignments, 2688, true);
    const sim::AssignmentImage& table = Device().State().assignments;
    EXPECT_EQ(transfer.image, Bytes(table.begin(), table.end()));
    EXPECT_EQ(transfer.replies, 27);
}

TEST_F(BlockTableTest, BlockReadEdges) {
    const struct {
        std::uint16_t target, offset, count;
        std::uint8_t status;
        std::uint16_t carried;
        bool more;
    } cases[] = {
        {kTargetAssignments, 2680, 16, 0, 8, false},    // clipped at the table's end
        {kTargetAssignments, 2688, 10, 0, 0, false},    // at the end: nothing left
        {kTargetAssignments, 2689, 1, 2, 0, false},     // beyond the end
        {kTargetAssignments, 16, 0, 0, 0, false},       // nothing asked
        {kTargetAssignments, 8, 8, 0, 8, false},        // one record
        {kTargetAssignments, 0, 0xFFFF, 0, 448, true},  // more asked than the table holds
        {kTargetSchedules, 36, 36, 0, 36, false},       // reload of one schedule
        {kTargetSchedules, 700, 36, 0, 20, false},     {kTargetSchedules, 0, 720, 0, 432, true},
        {kTargetSchedules, 721, 36, 2, 0, false},
    };
    for (const auto& c : cases) {
        const Reply reply = ReadAt(c.target, c.offset, c.count);
        SCOPED_TRACE(std::to_string(c.target) + " @" + std::to_string(c.offset) + "+" +
                     std::to_string(c.count));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.More(), c.more);
        // A refused read carries no payload at all, not even offset and count.
        if (c.status != 0) {
            EXPECT_TRUE(reply.payload.empty());
            continue;
        }
        EXPECT_EQ(reply.Word(2), c.carried);
        EXPECT_EQ(reply.payload.size(), 4u + c.carried);
    }
}

TEST_F(BlockTableTest, AssignmentDownloadInConsoleSizedBlocksReadsBackTheSame) {
    Bytes image(2688);
    // The pattern wraps modulo 256, so neighbouring bytes differ and a block written to the wrong
    // offset would show up.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // Offsets 0, 464, …, 2320; the last block is 2688 − 2320 = 368 bytes.
    for (std::uint16_t offset = 0; offset < 2688; offset += 464) {
        const std::uint16_t count =
            static_cast<std::uint16_t>(std::min<std::size_t>(464, 2688 - offset));
        const Bytes block(image.begin() + offset, image.begin() + offset + count);
        ASSERT_EQ(
            Ask(kTargetAssignments, kWriteBlock, Concat(Words({offset, count}), block)).status, 0);
    }
    EXPECT_EQ(ReadWhole(kTargetAssignments, 2688, true).image, image);
}

TEST_F(BlockTableTest, RefusedWritesLeaveTheTableAlone) {
    const sim::AssignmentImage before = Device().State().assignments;
    const struct {
        const char* name;
        Bytes payload;
    } cases[] = {
        {"past the end", Concat(Words({2680, 16}), Bytes(16, 1))},
        {"fewer bytes than counted", Concat(Words({0, 16}), Bytes(15, 1))},
        {"more bytes than counted", Concat(Words({0, 16}), Bytes(17, 1))},
        {"no offset and count", Bytes{0, 0, 8}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(kTargetAssignments, kWriteBlock, c.payload).status, 2) << c.name;
        // A refused write leaves every byte of the table unchanged.
        EXPECT_EQ(Device().State().assignments, before) << c.name;
    }
}

TEST_F(BlockTableTest, ScheduleLoadUsesTheRunningTotalAndFindsSequenceEight) {
    // The schedule load asks for the full 720 bytes each time, so two replies come back: 432
    // bytes, then the remaining 288.
    const Transfer transfer = ReadWhole(kTargetSchedules, 720, false);
    const sim::ScheduleImage& table = Device().State().schedules;
    EXPECT_EQ(transfer.image, Bytes(table.begin(), table.end()));
    EXPECT_EQ(transfer.replies, 2);  // 12 records, then 8
    EXPECT_EQ(le::ReadU16(table.data()), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.data() + 2)), "Nightly full test");
    int used = 0;
    for (std::size_t slot = 0; slot < 20; ++slot)
        used += le::ReadU16(table.data() + slot * 36) != 0;
    EXPECT_EQ(used, 3);
}

TEST_F(BlockTableTest, ScheduleRecordWriteLandsInItsSlot) {
    Bytes record(36, 0);
    le::WriteU16(record.data(), 21);
    // The 24 characters fill the name field with no terminating zero.
    std::memcpy(record.data() + 2, "Exactly twenty-four char", 24);  // no terminating zero
    record[26] = 1;
    record[27] = 127;
    // Sent as the console sends it: a message, no reply.
    const sim::ServeOutcome outcome = Serve(
        {kTargetSchedules, kWriteBlock, Concat(Words({5 * 36, 36}), record), wire::Type::Message});
    // Sent as a message, the write gets no reply but still succeeds.
    EXPECT_TRUE(outcome.reply.empty());
    EXPECT_EQ(outcome.status, 0);
    const Reply reload = ReadAt(kTargetSchedules, 5 * 36, 36);
    EXPECT_EQ(Bytes(reload.payload.begin() + 4, reload.payload.end()), record);

    // Slot 20 starts at offset 720, past the table, so the write is refused.
    EXPECT_EQ(Ask(kTargetSchedules, kWriteBlock, Concat(Words({20 * 36, 36}), record)).status, 2);
}

TEST(WholeRecordsTest, LargestMultipleWithinTheLimit) {
    // The result is the largest multiple of the record size within the limit: 56 × 8 = 448 and 12
    // × 36 = 432. A limit below one record, such as 20 against 36, is returned unchanged.
    EXPECT_EQ(sim::WholeRecords(452, 8), 448u);
    EXPECT_EQ(sim::WholeRecords(452, 36), 432u);
    EXPECT_EQ(sim::WholeRecords(20, 36), 20u);
}

}  // namespace
}  // namespace simtest
