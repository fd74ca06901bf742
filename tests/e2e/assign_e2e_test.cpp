// The assignment window moves a simulated Device's table over the real UDP transport: upload,
// edit, download, upload again; and the failures a Device can cause on the way.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>
#include <string>

#include "tests/core/assign/assignment_records.h"
#include "tests/e2e/console_with_device.h"

namespace {

constexpr int kTransferWaitMs = 15000;

class AssignEndToEnd : public ConsoleWithDevice {
protected:
    TfrmZavAssign& W() { return *assign_; }
    AssignmentTable& T() { return assign_->Table; }
    bool ControlsEnabled() { return W().gbxEdit->isEnabled() && W().gbxTableOptions->isEnabled(); }

    // Runs a transfer to its end (bounded); false when it never ended.
    bool Transfer(void (TfrmZavAssign::*start)()) {
        (W().*start)();
        return WaitUntil([&] { return !W().TransferRunning(); }, kTransferWaitMs);
    }

    void Type(int column, int row, const QString& text) {
        W().sgModuleList->item(row - 1, column)->setText(text);
        W().sgModuleListExit();
    }
};

TEST_F(AssignEndToEnd, EditedTableComesBackFromTheDevice) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.50", {"--units", "20", "--max-block", "200"}));

    ASSERT_TRUE(Transfer(&TfrmZavAssign::btnUploadClick)) << sim_->Output();
    EXPECT_TRUE(messages_.Shown().empty()) << messages_.LastText().toStdString();
    ASSERT_EQ(T().count, 20);
    EXPECT_TRUE(W().IsSynced());
    const AssignmentRecord first = T().records[0];
    EXPECT_NE(first.Point_ID, 0);
    EXPECT_NE(first.ZAV_Address, 0u);

    // A new address and a description for the first unit; the last unit goes.
    Type(4, 1, "424242");
    Type(6, 1, "Edited unit");
    W().sgModuleList->setCurrentCell(19, 1);
    W().btnDeleteClick();
    EXPECT_FALSE(W().IsSynced());

    ASSERT_TRUE(Transfer(&TfrmZavAssign::btnDownloadClick)) << sim_->Output();
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.LastText(), "Table successfully downloaded\nDownload verified");
    EXPECT_TRUE(W().IsSynced());
    EXPECT_TRUE(ControlsEnabled());

    const auto downloaded = T().records;
    ASSERT_TRUE(Transfer(&TfrmZavAssign::btnUploadClick)) << sim_->Output();
    EXPECT_EQ(messages_.Shown().size(), 1u);
    EXPECT_TRUE(W().IsSynced());
    ASSERT_EQ(T().count, 19);
    EXPECT_EQ(T().records[0].ZAV_Address, 424242u);
    EXPECT_EQ(T().records[0].Point_ID, first.Point_ID);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(T().records[i].ZAV_Address, downloaded[i].ZAV_Address) << "slot " << i;
        EXPECT_EQ(T().records[i].Set_Level, downloaded[i].Set_Level) << "slot " << i;
    }
    EXPECT_EQ(T().descriptions[0].text, "Edited unit");
    EXPECT_EQ(W().CellText(4, 1), "424242");
}

TEST_F(AssignEndToEnd, DroppedReplyMidTransferEndsUploadWithButtonsBack) {
    // Eight records a block; with this seed the simulator loses half of its replies, the first
    // of them being the fourth.
    ASSERT_NO_FATAL_FAILURE(Start(
        "127.0.0.51", {"--units", "36", "--max-block", "64", "--drop", "0.5", "--seed", "12"}));
    ASSERT_TRUE(Transfer(&TfrmZavAssign::btnUploadClick)) << sim_->Output();
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.LastText(),
              "Device failed to respond\n192 of 2,688 bytes had arrived; the table is unchanged.");
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_FALSE(W().IsSynced());
    // The three blocks that came never reached the window's (empty) table.
    EXPECT_EQ(T().count, 0);
    EXPECT_EQ(W().sgModuleList->rowCount(), 1);
}

TEST_F(AssignEndToEnd, DeviceRefusingTheTableIsReported) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.52", {"--units", "4", "--error", "0x0C01=4"}));
    ASSERT_TRUE(Transfer(&TfrmZavAssign::btnUploadClick)) << sim_->Output();
    ASSERT_EQ(T().count, 4);
    Type(4, 2, "777");
    ASSERT_TRUE(Transfer(&TfrmZavAssign::btnDownloadClick)) << sim_->Output();
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages_.LastText(), "Device responded with error status 4");
    EXPECT_FALSE(W().IsSynced());
    EXPECT_TRUE(ControlsEnabled());
}

// A Device that falls silent after two of the six blocks: the table loaded before, its grid and
// its synced state are what they were, and the box says how far the upload got.
TEST_F(AssignEndToEnd, UploadThatDiesMidwayLeavesTheLoadedTable) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.53", {"--units", "200", "--stop-after", "2"}));
    FillTable(T(), {{8, 1, 501}, {18, 2, 502}}, {"boiler", "pump"});
    W().RefreshGrid();
    W().SetSynced(false);
    const auto image = T().records;
    QStringList cells;
    for (int row = 1; row <= 2; ++row)
        for (int column = 0; column < 7; ++column) cells << W().CellText(column, row);

    ASSERT_TRUE(Transfer(&TfrmZavAssign::btnUploadClick)) << sim_->Output();
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.LastText(),
              "Device failed to respond\n896 of 2,688 bytes had arrived; the table is unchanged.");
    EXPECT_EQ(std::memcmp(T().records.data(), image.data(), sizeof image), 0);
    EXPECT_EQ(T().count, 2);
    EXPECT_EQ(T().descriptions[1].text, "pump");
    ASSERT_EQ(W().sgModuleList->rowCount(), 2);
    QStringList after;
    for (int row = 1; row <= 2; ++row)
        for (int column = 0; column < 7; ++column) after << W().CellText(column, row);
    EXPECT_EQ(after, cells);
    EXPECT_FALSE(W().IsSynced());
    EXPECT_TRUE(ControlsEnabled());
}

// The Device acknowledges every block but keeps byte 19 (the branch of record 3) inverted: the
// read-back names that record and field, and the table is not synced.
TEST_F(AssignEndToEnd, DownloadWhoseReadBackDiffersNamesTheRecord) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.54", {"--units", "12", "--corrupt-write-byte", "19"}));
    ASSERT_TRUE(Transfer(&TfrmZavAssign::btnUploadClick)) << sim_->Output();
    ASSERT_EQ(T().count, 12);
    ASSERT_TRUE(W().IsSynced());
    const AssignmentRecord third = T().records[2];

    ASSERT_TRUE(Transfer(&TfrmZavAssign::btnDownloadClick)) << sim_->Output();
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
    const unsigned branch = third.Branch_Number;
    EXPECT_EQ(messages_.LastText().toStdString(),
              "Download not verified: record 3 (ZAV address " + std::to_string(third.ZAV_Address) +
                  ", channel " + std::to_string(ChannelOfPoint(third.Point_ID)) + ", branch " +
                  std::to_string(branch) + ") reads back with branch " +
                  std::to_string(~branch & 0xFFu) + " instead of " + std::to_string(branch) + ".");
    EXPECT_FALSE(W().IsSynced());
    EXPECT_TRUE(ControlsEnabled());
}

// Cancel in the middle of a slow upload: the table stays, and the reply that comes after the
// Cancel changes nothing (a later upload still works).
TEST_F(AssignEndToEnd, CancelledUploadKeepsTheTableAndIgnoresTheLateReply) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.55", {"--units", "30", "--delay-ms", "300"}));
    FillTable(T(), {{8, 1, 77}}, {"kept"});
    W().RefreshGrid();
    W().btnUploadClick();
    ASSERT_TRUE(W().TransferRunning());
    W().btnCancelTransferClick();
    EXPECT_FALSE(W().TransferRunning());
    // The cancelled block's reply comes after the delay; a ping sent after the Cancel is answered
    // after it, so the ping's box proves the late reply has been and gone.
    main_->btnPing->click();
    ASSERT_TRUE(WaitUntil([&] { return !messages_.Shown().empty(); }, kTransferWaitMs))
        << sim_->Output();
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_TRUE(messages_.LastText().contains(" responded\n"))
        << messages_.LastText().toStdString();
    messages_.Clear();
    EXPECT_EQ(T().count, 1);
    EXPECT_EQ(T().records[0].ZAV_Address, 77u);
    EXPECT_EQ(W().CellText(6, 1), "kept");
    EXPECT_TRUE(ControlsEnabled());

    ASSERT_TRUE(Transfer(&TfrmZavAssign::btnUploadClick)) << sim_->Output();
    EXPECT_TRUE(messages_.Shown().empty()) << messages_.LastText().toStdString();
    EXPECT_EQ(T().count, 30);
    EXPECT_TRUE(W().IsSynced());
}

}  // namespace
