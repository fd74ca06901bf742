// The assignment window moves a simulated Device's table over the real UDP transport: upload,
// edit, download, upload again; and the failures a Device can cause on the way.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QTableWidget>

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
    EXPECT_EQ(messages_.LastText(), "Table successfully downloaded");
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
    EXPECT_EQ(messages_.LastText(), "Device failed to respond");
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_FALSE(W().IsSynced());
    // What came before the loss stays; the rest never arrived.
    EXPECT_GT(T().count, 0);
    EXPECT_LT(T().count, 36);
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

}  // namespace
