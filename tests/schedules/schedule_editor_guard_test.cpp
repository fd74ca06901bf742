// What the schedule editor tells the engineer before it stores or sends something else than was
// meant: hints for corrected times, the question about an active schedule that runs on no day,
// Escape through the closing question, and the load's progress with Cancel.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "tests/schedules/schedule_editor_fixture.h"

namespace {

// ---------------------------------------------------------------- time hints

TEST_F(ScheduleEditorTest, CorrectedTimesSayWhyUnderThePanel) {
    // In order: a time stored as typed clears the hint of the one before.
    const struct {
        const char* typed;
        const char* shown;
        const char* hint;
    } cases[] = {
        {"30:00:00", "24:00:00", "Start Time set to 24:00:00: the day ends at 24:00:00"},
        {"12:34:56", "12:34:56", ""},
        {"12:34:57", "12:34:56", "Start Time set to 12:34:56: the Device counts in 2-second steps"},
        {"00:75:00", "00:59:00", "Start Time set to 00:59:00: minutes go up to 59"},
        {"12:3", "12:03:00", "Start Time set to 12:03:00: an empty part counts as 0"},
    };
    ShowAndLoad(ThreeSchedules());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(window.medStart, c.typed);
        Enter(window.medStart);
        EXPECT_EQ(window.medStart->text().toStdString(), c.shown);
        EXPECT_EQ(window.lblTimeHint->text().toStdString(), c.hint);
    }
    // Each time edit names itself.
    Type(window.medStop, "99:99:99");
    Leave(window.medStop);
    EXPECT_EQ(window.lblTimeHint->text(), "Stop Time set to 24:00:00: the day ends at 24:00:00");
    Type(window.medInterval, "00:00:59");
    Leave(window.medInterval);
    EXPECT_EQ(window.lblTimeHint->text(),
              "Interval set to 00:00:58: the Device counts in 2-second steps");
    EXPECT_TRUE(window.lblTimeHint->isVisible());

    // A hint belongs to the record it was given for: choosing another clears it.
    messages.QueueAnswer(kButtonNo);
    window.cbxSchedule->setCurrentIndex(1);
    EXPECT_EQ(window.edName->text(), "Weekend");
    EXPECT_TRUE(window.lblTimeHint->text().isEmpty());
}

// ---------------------------------------------------------------- active without a week day

TEST_F(ScheduleEditorTest, ApplyOfAnActiveScheduleWithNoWeekDayAsksFirst) {
    const QString question =
        "Current schedule is active but has no week days set,\n download it anyway?";
    const struct {
        const char* name;
        bool active;
        bool clearDays;
        int answer;  // 0: no question expected
        bool written;
    } cases[] = {
        {"active, days set", true, false, 0, true},
        {"not active, no days", false, true, 0, true},
        {"active, no days, Yes", true, true, kButtonYes, true},
        {"active, no days, No", true, true, kButtonNo, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.hide();
        ShowAndLoad(ThreeSchedules());
        window.cbxActive->setChecked(c.active);
        if (c.clearDays) window.btnClear->click();
        // A change that leaves the record modified either way.
        Type(window.edName, "Edited");
        Enter(window.edName);
        link.Clear();
        messages.Clear();
        if (c.answer != 0) messages.QueueAnswer(c.answer);

        window.btnApply->click();
        if (c.answer != 0) {
            ASSERT_EQ(messages.Shown().size(), 1u);
            EXPECT_EQ(messages.Shown()[0].text, question);
            EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Confirmation);
            EXPECT_EQ(messages.Shown()[0].buttons, kButtonYes | kButtonNo);
            EXPECT_EQ(messages.Shown()[0].topLeft, QuestionPlace());
        } else {
            EXPECT_TRUE(messages.Shown().empty());
        }
        EXPECT_EQ(LastWrite() >= 0, c.written);
        EXPECT_EQ(window.IsModified(), !c.written) << "declined: the changes stay to send";
    }
}

TEST_F(ScheduleEditorTest, DecliningTheWeekDayQuestionKeepsTheEditorWhereItWas) {
    ShowAndLoad(ThreeSchedules());
    window.btnClear->click();  // Nightly is active
    ASSERT_TRUE(window.IsModified());

    // Changing the selection: Yes to the first question, No to the second stays on the record.
    messages.QueueAnswer(kButtonYes);
    messages.QueueAnswer(kButtonNo);
    window.cbxSchedule->setCurrentIndex(1);
    ASSERT_EQ(messages.Shown().size(), 2u);
    EXPECT_EQ(window.cbxSchedule->currentIndex(), 0);
    EXPECT_EQ(window.edName->text(), "Nightly");
    EXPECT_TRUE(window.IsModified());
    EXPECT_LT(LastWrite(), 0);

    // Closing: the same keeps the window open.
    messages.QueueAnswer(kButtonYes);
    messages.QueueAnswer(kButtonNo);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_LT(LastWrite(), 0);

    // And Yes to both sends it and closes.
    messages.QueueAnswer(kButtonYes);
    messages.QueueAnswer(kButtonYes);
    EXPECT_TRUE(window.close());
    ASSERT_GE(LastWrite(), 0);
    int slot = -1;
    EXPECT_EQ(Written(LastWrite(), &slot).weekDays, 0);
    EXPECT_EQ(slot, 1);
}

// ---------------------------------------------------------------- Escape

TEST_F(ScheduleEditorTest, EscapeClosesThroughTheClosingQuestion) {
    const struct {
        const char* name;
        bool modify;
        int answer;  // 0: no question expected
        bool closes;
        bool written;
    } cases[] = {
        {"unchanged", false, 0, true, false},
        {"Cancel", true, kButtonCancel, false, false},
        {"No", true, kButtonNo, true, false},
        {"Yes", true, kButtonYes, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowAndLoad(ThreeSchedules());
        window.activateWindow();
        messages.Clear();
        link.Clear();
        // Typed but not committed yet: the question still knows about it.
        if (c.modify)
            Type(window.edName, "Typed");
        else
            window.edName->setFocus();
        if (c.answer != 0) messages.QueueAnswer(c.answer);

        QTest::keyClick(window.edName, Qt::Key_Escape);
        if (c.answer != 0) {
            ASSERT_EQ(messages.Shown().size(), 1u);
            EXPECT_EQ(messages.Shown()[0].text,
                      "Current schedule has been modified,\n download changes before closing?");
        } else {
            EXPECT_TRUE(messages.Shown().empty());
        }
        EXPECT_EQ(window.isVisible(), !c.closes);
        EXPECT_EQ(LastWrite() >= 0, c.written);
        window.hide();
    }
}

// ---------------------------------------------------------------- load progress and Cancel

TEST_F(ScheduleEditorTest, LoadShowsBlocksAndBytes) {
    window.show();
    EXPECT_TRUE(window.pbLoad->isVisible());
    EXPECT_TRUE(window.btnCancelLoad->isVisible());
    EXPECT_FALSE(window.lblTimeHint->isVisible());
    EXPECT_EQ(window.pbLoad->text(), "block 1 (0 of 720 bytes)");

    const std::vector<std::uint8_t> table = TableBytes(ThreeSchedules());
    link.Reply(static_cast<std::size_t>(LastRead()), 0, TableSlice(table, 0, 300),
               kFlagMoreFollows);
    EXPECT_EQ(window.pbLoad->text(), "block 2 of 3 (300 of 720 bytes)");
    EXPECT_EQ(window.pbLoad->value(), 300);
    link.Reply(static_cast<std::size_t>(LastRead()), 0, TableSlice(table, 300, 300),
               kFlagMoreFollows);
    EXPECT_EQ(window.pbLoad->text(), "block 3 of 3 (600 of 720 bytes)");
    link.Reply(static_cast<std::size_t>(LastRead()), 0, TableSlice(table, 600, 120));

    EXPECT_FALSE(window.pbLoad->isVisible());
    EXPECT_FALSE(window.btnCancelLoad->isVisible());
    EXPECT_TRUE(window.lblTimeHint->isVisible());
    EXPECT_EQ(window.cbxSchedule->count(), 2);
}

TEST_F(ScheduleEditorTest, CancelBringsBackTheListFromBeforeTheLoadAndIgnoresLateReplies) {
    ShowAndLoad(ThreeSchedules());
    window.cbxSchedule->setCurrentIndex(1);  // Weekend, sequence 12
    const std::vector<std::string> before = ListTexts(window.cbxSchedule);
    window.hide();

    // The Device's table has changed meanwhile; its first block arrives, then Cancel.
    std::vector<ScheduleRecord> changed = {MakeSchedule(12, "Changed"), MakeSchedule(8, "Other")};
    window.show();
    const int first = LastRead();
    link.Reply(static_cast<std::size_t>(first), 0, TableSlice(TableBytes(changed), 0, 36),
               kFlagMoreFollows);
    const int second = LastRead();
    ASSERT_NE(first, second);
    window.btnCancelLoad->click();

    EXPECT_EQ(ListTexts(window.cbxSchedule), before);
    EXPECT_EQ(window.edName->text(), "Weekend") << "the same record selected again";
    EXPECT_EQ(Slot(2).sequenceNumber, 12);
    EXPECT_EQ(ScheduleName(Slot(1)), "Nightly");
    EXPECT_TRUE(window.pnlSelSchedule->isEnabled());
    EXPECT_TRUE(window.cbxSchedule->isEnabled());
    EXPECT_FALSE(window.pbLoad->isVisible());
    EXPECT_FALSE(window.btnCancelLoad->isVisible());

    // The reply still on its way changes nothing and asks for nothing more.
    const std::size_t sent = link.Requests().size();
    link.Reply(static_cast<std::size_t>(second), 0, TableSlice(TableBytes(changed), 36, 36));
    EXPECT_EQ(link.Requests().size(), sent);
    EXPECT_EQ(ListTexts(window.cbxSchedule), before);
    EXPECT_EQ(ScheduleName(Slot(1)), "Nightly");
    EXPECT_TRUE(messages.Shown().empty());

    // The next showing loads afresh.
    window.hide();
    ShowAndLoad(changed);
    EXPECT_EQ(ListTexts(window.cbxSchedule),
              (std::vector<std::string>{"Rec: 1  Seq: 12 - Changed (Active)",
                                        "Rec: 2  Seq: 8 - Other (Active)"}));
}

}  // namespace
