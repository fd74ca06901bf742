// The schedule editor against a simulated Device over the real UDP transport: the table is read
// in blocks, a schedule is edited and applied, and a fresh load reads the change back.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/e2e/console_with_device.h"

namespace {

class SchedulesEndToEnd : public ConsoleWithDevice {
protected:
    SchedulesEndToEnd() : ConsoleWithDevice(Windows::WithScheduleEditor) {}

    // Opens the editor from the main window's menu and waits (bounded) for the load to end.
    bool OpenEditor() {
        main_->EditTestSchdules1->trigger();
        if (!schedules_->isVisible()) return false;
        return WaitUntil([&] { return !schedules_->Loader().Loading(); }, 5000) &&
               messages_.Shown().empty();
    }

    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(SchedulesEndToEnd, AnAppliedChangeIsReadBackFromTheDevice) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.60"));
    ASSERT_TRUE(OpenEditor()) << sim_->Output();
    ASSERT_GE(schedules_->RecordsLoaded(), 3);
    ASSERT_NE(schedules_->CurrentRecord(), nullptr) << "a default schedule numbered 8";
    EXPECT_EQ(schedules_->CurrentRecord()->sequenceNumber, 8);
    EXPECT_TRUE(schedules_->pnlSelSchedule->isEnabled());
    const int slot = schedules_->CurrentSlot();

    Type(schedules_->edName, "Changed end to end");
    Type(schedules_->medStart, "05:30:00");
    schedules_->cbxWednesday->click();
    const std::uint8_t days = schedules_->CurrentRecord()->weekDays;
    schedules_->btnApply->click();
    EXPECT_FALSE(schedules_->IsModified());
    schedules_->btnZavClose->click();
    ASSERT_FALSE(schedules_->isVisible());

    ASSERT_TRUE(OpenEditor()) << sim_->Output();
    ASSERT_EQ(schedules_->CurrentSlot(), slot);
    const ScheduleRecord& record = *schedules_->CurrentRecord();
    EXPECT_EQ(ScheduleName(record), "Changed end to end");
    EXPECT_EQ(record.startTime, 5 * 1800 + 30 * 30);
    EXPECT_EQ(record.weekDays, days);
    EXPECT_EQ(schedules_->edName->text(), "Changed end to end");
    EXPECT_EQ(schedules_->medStart->text(), "05:30:00");
    EXPECT_EQ(schedules_->cbxSchedule->currentText().toStdString(),
              "Rec: " + std::to_string(slot + 1) + "  Seq: 8 - Changed end to end (Active)");
}

// Blocks that end inside a record: the load follows the Device's flags to the end of the table,
// and Undo reads one record back.
TEST_F(SchedulesEndToEnd, SmallBlocksAndUndo) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.61", {"--max-block", "50"}));
    ASSERT_TRUE(OpenEditor()) << sim_->Output();
    EXPECT_EQ(schedules_->Loader().RunningTotal(), kScheduleTableBytes);
    EXPECT_EQ(schedules_->RecordsLoaded(), kScheduleSlots);
    ASSERT_NE(schedules_->CurrentRecord(), nullptr);
    const std::string name = ScheduleName(*schedules_->CurrentRecord());

    Type(schedules_->edName, "Not sent");
    ASSERT_TRUE(schedules_->IsModified());
    schedules_->btnUndo->click();
    ASSERT_TRUE(WaitUntil([&] { return !schedules_->IsModified(); }, 5000)) << sim_->Output();
    EXPECT_EQ(ScheduleName(*schedules_->CurrentRecord()), name);
    EXPECT_EQ(schedules_->edName->text().toStdString(), name);
    EXPECT_TRUE(messages_.Shown().empty());
}

}  // namespace
