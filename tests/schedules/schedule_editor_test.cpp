// The schedule editor window driven headless: loading and listing, committing edits, the check
// boxes, Apply and Undo, the unsaved-change questions and closing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "protocol/device_protocol.h"
#include "schedules/Zavscheduleform.h"
#include "tests/core/schedules/schedule_fixtures.h"
#include "tests/support/fake_device_link.h"
#include "tests/support/scripted_messages.h"

#include "tests/schedules/schedule_editor_fixture.h"

namespace {

// ---------------------------------------------------------------- loading and listing

TEST_F(ScheduleEditorTest, OpensOnTheFirstScheduleNumberedEight) {
    // Before any showing the window already remembers sequence number 8, and that number alone
    // picks the record selected once the table has loaded.
    EXPECT_EQ(window.windowTitle(), "Auto Test Schedules");
    EXPECT_EQ(window.RememberedSequence(), 8);
    // A fourth record, also numbered 8, lands in slot 3, so the selection has two candidates and
    // must take the first one, in slot 1.
    std::vector<ScheduleRecord> records = ThreeSchedules();
    records.push_back(MakeSchedule(8, "Second eight"));
    window.show();
    // The selection panel stays disabled from the showing until the last block of the load is
    // answered.
    EXPECT_FALSE(window.pnlSelSchedule->isEnabled()) << "disabled while loading";
    // AnswerLoad checks that each read request asks for the next offset and replies in blocks of
    // at most 432 bytes, flagging more-follows on every block but the last.
    AnswerLoad(TableBytes(records), kScheduleTableBytes);

    // Slot 0 is left out of the default list. Each entry shows the 1-based record number (slot 1
    // is "Rec: 2"), the sequence number, the name and whether the record is active.
    EXPECT_EQ(ListTexts(window.cbxSchedule),
              (std::vector<std::string>{"Rec: 2  Seq: 8 - Nightly (Active)",
                                        "Rec: 3  Seq: 12 - Weekend (Not Active)",
                                        "Rec: 4  Seq: 8 - Second eight (Active)"}));
    // List position and table slot differ here: list position 0 is slot 1, because slot 0 is not
    // listed.
    EXPECT_EQ(window.cbxSchedule->currentIndex(), 0);
    EXPECT_EQ(window.RecordIndex(), 1);
    EXPECT_EQ(window.ListIndex(), 0);
    // The record label shows the slot counted from 1.
    EXPECT_EQ(window.lblRecord->text(), "2");
    EXPECT_EQ(window.edName->text(), "Nightly");
    EXPECT_EQ(window.edSequenceNum->text(), "8");
    EXPECT_TRUE(window.cbxActive->isChecked());
    // Times are stored in 2-second units: 1830 is 1800 units for one hour plus 30 units for one
    // minute, giving 01:01:00. The interval of 30 units is 60 seconds, giving 00:01:00.
    EXPECT_EQ(window.medStart->text(), "01:01:00");
    // 43199 units of 2 seconds are 86398 seconds, which is 23:59:58.
    EXPECT_EQ(window.medStop->text(), "23:59:58");
    EXPECT_EQ(window.medInterval->text(), "00:01:00");
    // Nightly's week days are kMonday | kFriday, so exactly those two week-day boxes are checked.
    for (QCheckBox* box : window.WeekdayBoxes())
        EXPECT_EQ(box->isChecked(), box == window.cbxMonday || box == window.cbxFriday)
            << box->text().toStdString();
    // 0x0830 is 2048 + 32 + 16, all bits that have no box (see the bit test below), so kLiveReport
    // is the only test-mode box checked.
    for (QCheckBox* box : window.TestModeBoxes())
        EXPECT_EQ(box->isChecked(), box == window.cbxLiveReport) << box->text().toStdString();
    EXPECT_TRUE(window.pnlSelSchedule->isEnabled());
    // Filling the panel from a loaded record must not count as an edit, so Apply and Undo stay
    // disabled.
    EXPECT_FALSE(window.IsModified()) << "showing a record changes nothing";
    EXPECT_FALSE(window.btnApply->isEnabled());
    EXPECT_FALSE(window.btnUndo->isEnabled());
}

// When no listed record carries the remembered number, the editor must select nothing rather than
// fall back to some other record.
TEST_F(ScheduleEditorTest, NothingSelectedWithoutTheRememberedNumber) {
    // Each case gives the records, how many table bytes to answer with, and how many entries
    // should then be listed.
    const struct {
        const char* name;
        std::vector<ScheduleRecord> records;
        int bytes;
        int listed;
    } cases[] = {
        {"no schedules", {}, 0, 0},
        {"no schedule numbered 8", {MakeSchedule(3, "A"), MakeSchedule(4, "B")}, 720, 2},
    };
    // Hiding before each ShowAndLoad makes every case start with a fresh load.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.hide();
        // With zero bytes, AnswerLoad's loop still sends one empty reply with no more-follows
        // flag, which ends the load.
        ShowAndLoad(c.records, c.bytes);
        // In the second case the two numbered records are listed and the zeroed slots after them
        // are not.
        EXPECT_EQ(window.cbxSchedule->count(), c.listed);
        EXPECT_EQ(window.cbxSchedule->currentIndex(), -1);
        EXPECT_EQ(window.RecordIndex(), -1);
        // With no selection there is no current record, the label reads "none" and the panel stays
        // disabled, so nothing can be edited.
        EXPECT_EQ(window.CurrentRecord(), nullptr);
        EXPECT_EQ(window.lblRecord->text(), "none");
        EXPECT_TRUE(window.edName->text().isEmpty());
        EXPECT_FALSE(window.pnlSelSchedule->isEnabled());
    }
}

// The unused-schedules box rebuilds the list; the selection is found again by the remembered
// sequence number, not by list position.
TEST_F(ScheduleEditorTest, UnusedSchedulesAreListedOnlyOnRequest) {
    ShowAndLoad(ThreeSchedules());
    EXPECT_EQ(window.cbxSchedule->count(), 2);

    // Showing unused schedules lists every slot of the table.
    window.cbxShowUnused->click();
    // Slot 0 and the 17 zeroed slots after the three schedules.
    ASSERT_EQ(window.cbxSchedule->count(), 20);
    EXPECT_EQ(window.cbxSchedule->itemText(0).toStdString(), "Rec: 1  Seq: 0 - Spare (Active)");
    // A zeroed slot is listed with sequence 0, an empty name and "Not Active", because its active
    // byte is 0.
    EXPECT_EQ(window.cbxSchedule->itemText(19).toStdString(), "Rec: 20  Seq: 0 -  (Not Active)");
    // After the rebuild, sequence 8 still finds slot 1, which now sits at list position 1 behind
    // slot 0.
    EXPECT_EQ(window.RecordIndex(), 1) << "the remembered number keeps the selection";
    EXPECT_EQ(window.cbxSchedule->currentIndex(), 1);

    // Hiding unused schedules again moves Nightly back to position 0, and neither rebuild marks
    // anything modified.
    window.cbxShowUnused->click();
    EXPECT_EQ(window.cbxSchedule->count(), 2);
    EXPECT_EQ(window.cbxSchedule->currentIndex(), 0);
    EXPECT_EQ(window.RecordIndex(), 1);
    EXPECT_FALSE(window.IsModified());
}

TEST_F(ScheduleEditorTest, APartialLastRecordIsNotListed) {
    // Slot i gets sequence number i + 1, so sequence 8 is in slot 7.
    std::vector<ScheduleRecord> records(kScheduleSlots);
    for (int i = 0; i < kScheduleSlots; ++i)
        records[static_cast<std::size_t>(i)] = MakeSchedule(static_cast<std::uint16_t>(i + 1), "S");
    // 700 bytes hold 19 whole 36-byte records (684 bytes) plus 16 bytes of the 20th, which is
    // dropped. AnswerLoad sends them as 432 + 268.
    ShowAndLoad(records, 700);
    EXPECT_EQ(window.RecordsLoaded(), 19);
    EXPECT_EQ(window.cbxSchedule->count(), 19);
    EXPECT_EQ(window.RecordIndex(), 7) << "sequence number 8 sits in slot 7";
}

// A name this long must come through uncut in both the edit and the list entry.
TEST_F(ScheduleEditorTest, AFullLengthNameShowsWhole) {
    ShowAndLoad({MakeSchedule(8, "ABCDEFGHIJKLMNOPQRSTUVWX", 1)});
    EXPECT_EQ(window.edName->text(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(window.cbxSchedule->itemText(0).toStdString(),
              "Rec: 1  Seq: 8 - ABCDEFGHIJKLMNOPQRSTUVWX (Active)");
}

TEST_F(ScheduleEditorTest, LoadFailureListsWhatArrived) {
    window.show();
    // The first block carries 72 bytes, which is slots 0 and 1; the second request is then
    // answered with status 5 and no data.
    link.Reply(static_cast<std::size_t>(LastRead()), 0,
               TableSlice(TableBytes(ThreeSchedules()), 0, 72), kFlagMoreFollows);
    link.Reply(static_cast<std::size_t>(LastRead()), 5, {});
    // The status number from the failed reply appears in the message.
    EXPECT_EQ(messages.LastText().toStdString(),
              "Device responded with error status 5\n while attempting to load schedules");
    // What arrived before the failure is kept: Nightly is listed and selected by its number, and
    // the list is usable again.
    EXPECT_EQ(window.cbxSchedule->count(), 1);
    EXPECT_EQ(window.RecordIndex(), 1);
    EXPECT_TRUE(window.cbxSchedule->isEnabled());
}

// The old entries point into a table zeroed for the load; they cannot be picked, and edited,
// until the list is rebuilt.
TEST_F(ScheduleEditorTest, OldEntriesCannotBePickedWhileTheTableReloads) {
    // The first showing loads fully; the next showing starts a reload that is deliberately left
    // unanswered.
    ShowAndLoad(ThreeSchedules());
    window.hide();
    window.show();  // the reload is out, unanswered
    EXPECT_EQ(window.cbxSchedule->count(), 2) << "the list keeps its old entries";
    // Picking an old entry now would edit a zeroed slot, so the list and the panel stay disabled
    // until the load ends.
    EXPECT_FALSE(window.cbxSchedule->isEnabled());
    EXPECT_FALSE(window.pnlSelSchedule->isEnabled());

    // Answering the reload rebuilds the list and enables both controls again.
    AnswerLoad(TableBytes(ThreeSchedules()), kScheduleTableBytes);
    EXPECT_TRUE(window.cbxSchedule->isEnabled());
    EXPECT_TRUE(window.pnlSelSchedule->isEnabled());
}

// A request that never went out says so where the window's questions sit; what the click greyed
// comes back, and an Apply not sent leaves the record modified for another try.
TEST_F(ScheduleEditorTest, RequestsThatCannotBeSentSaySo) {
    // Each case performs an action whose request cannot be sent, and says which warning text and
    // modified state should follow.
    struct Case {
        const char* name;
        std::function<void()> act;
        QString text;
        bool modifiedAfter;
    };
    // Registers dummy reply handlers with transactions from 0x7000 upward until
    // RequestTableFreeCount is 0, so the window's next request finds no free entry.
    const auto fillTable = [](std::vector<std::uint16_t>& fillers) {
        while (RequestTableFreeCount() > 0) {
            fillers.push_back(static_cast<std::uint16_t>(0x7000 + fillers.size()));
            RegisterReplyHandler(MakeDeviceAddr(10, 0, 0, 1), nullptr, fillers.back());
        }
    };
    const Case cases[] = {
        // Shown and loaded once first: the first showing's frame is not final while it shows.
        {"load on showing, request table full",
         [&] {
             ShowAndLoad(ThreeSchedules());
             window.hide();
             messages.Clear();
             link.Clear();
             std::vector<std::uint16_t> fillers;
             fillTable(fillers);
             // The showing tries to register its load request while the table is full.
             window.show();
             // Replies for the fillers are dispatched only after the showing, so the table was
             // still full while the load tried to go out.
             for (std::uint16_t transaction : fillers)
                 DispatchReply(MakeDeviceAddr(10, 0, 0, 1), transaction, nullptr);
         },
         "Load Schedules not sent: the request could not be sent", false},
        {"reload, transport refuses",
         [this] {
             window.hide();
             // Here the request table has room, but the link refuses every send.
             link.SetSendsFail(true);
             window.show();
         },
         "Load Schedules not sent: the request could not be sent", false},
        {"apply, transport refuses",
         [this] {
             // Sends must work for this case's own load, so the failure is switched on only just
             // before Apply.
             link.SetSendsFail(false);
             window.hide();
             ShowAndLoad(ThreeSchedules());
             // Toggling Active makes the record modified, so Apply has something to send.
             window.cbxActive->click();
             messages.Clear();
             link.Clear();
             link.SetSendsFail(true);
             window.btnApply->click();
         },
         "Apply not sent: the request could not be sent", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        link.Clear();
        c.act();
        // In every case nothing reached the link.
        EXPECT_TRUE(link.Requests().empty());
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Warning);
        EXPECT_EQ(messages.Shown()[0].text, c.text);
        EXPECT_EQ(messages.Shown()[0].topLeft, QuestionPlace());
        // Controls greyed by the click come back, and the loader is not left in its loading state.
        EXPECT_TRUE(window.cbxSchedule->isEnabled());
        EXPECT_TRUE(window.cbxShowUnused->isEnabled());
        EXPECT_FALSE(window.Loader().Loading());
        // A failed Apply leaves the record modified with Apply enabled for another try; failed
        // loads leave nothing modified.
        EXPECT_EQ(window.IsModified(), c.modifiedAfter);
        EXPECT_EQ(window.btnApply->isEnabled(), c.modifiedAfter);
    }
    // Switches failing sends off again so the setting does not carry past this test.
    link.SetSendsFail(false);
}

// ---------------------------------------------------------------- edits

TEST_F(ScheduleEditorTest, EditsCommitTheirNormalisedValue) {
    ShowAndLoad(ThreeSchedules());
    struct Case {
        const char* name;
        QLineEdit* edit;
        const char* typed;
        const char* shown;
        int stored;  // the field's value afterwards
        std::uint16_t ScheduleRecord::*field;
    };
    // The cases run in order on slot 1, so each one starts from the last. 70000 keeps its low 16
    // bits, 70000 - 65536 = 4464, and "abc" then keeps 4464. 12:34:57 becomes 12*1800 + 34*30 + 28
    // = 22648. 24:00:00 is 43200. 75 minutes becomes 59, which is 59*30. "1:00:00" is 1800.
    const Case cases[] = {
        {"sequence number, low 16 bits", window.edSequenceNum, "70000", "4464", 4464,
         &ScheduleRecord::sequenceNumber},
        {"sequence number, no integer", window.edSequenceNum, "abc", "4464", 4464,
         &ScheduleRecord::sequenceNumber},
        {"start, odd seconds", window.medStart, "12:34:57", "12:34:56", 22648,
         &ScheduleRecord::startTime},
        {"start, beyond the day", window.medStart, "99:99:99", "24:00:00", 43200,
         &ScheduleRecord::startTime},
        {"stop, 30 hours", window.medStop, "30:00:00", "24:00:00", 43200,
         &ScheduleRecord::stopTime},
        {"interval, 75 minutes", window.medInterval, "00:75:00", "00:59:00", 59 * 30,
         &ScheduleRecord::interval},
        {"interval, one hour digit", window.medInterval, "1:00:00", "01:00:00", 1800,
         &ScheduleRecord::interval},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type(c.edit, c.typed);
        Enter(c.edit);
        EXPECT_EQ(c.edit->text().toStdString(), c.shown);
        // Reads, through the member pointer, the field of slot 1 that this edit writes.
        EXPECT_EQ(Slot(1).*(c.field), c.stored);
        EXPECT_TRUE(window.IsModified());
        EXPECT_TRUE(window.btnApply->isEnabled());
        EXPECT_TRUE(window.btnUndo->isEnabled());
    }
    // Committing the number also renews the remembered sequence, so later rebuilds select by 4464.
    EXPECT_EQ(window.RememberedSequence(), 4464);
    EXPECT_EQ(window.cbxSchedule->itemText(0).toStdString(), "Rec: 2  Seq: 8 - Nightly (Active)")
        << "the entry is renewed only by Apply";
}

TEST_F(ScheduleEditorTest, EnterInTheNameCommitsAndKeepsTheFocus) {
    ShowAndLoad(ThreeSchedules());
    window.activateWindow();
    // Counts returnPressed, to show that the editor consumes the Return key itself.
    QSignalSpy returnPressed(window.edName, &QLineEdit::returnPressed);
    Type(window.edName, "Weekly full check");
    EXPECT_EQ(ScheduleName(Slot(1)), "Nightly") << "typing alone commits nothing";
    Enter(window.edName);
    EXPECT_EQ(ScheduleName(Slot(1)), "Weekly full check");
    // After the 17 characters of the new name, the rest of the name field up to kScheduleNameSize
    // is zero-filled.
    for (int i = 17; i < kScheduleNameSize; ++i) EXPECT_EQ(Slot(1).name[i], 0) << i;
    EXPECT_TRUE(window.IsModified());
    // Committing with Enter leaves the focus in the name edit.
    EXPECT_EQ(window.focusWidget(), window.edName);
    EXPECT_EQ(returnPressed.count(), 0) << "the key is swallowed";
}

TEST_F(ScheduleEditorTest, LeavingAnEditCommitsOnlyWhatWasTyped) {
    ShowAndLoad(ThreeSchedules());
    // A focus-out on an edit that has had no typing must not rewrite its field, even with the same
    // value.
    Leave(window.edName);
    Leave(window.medStart);
    EXPECT_FALSE(window.IsModified()) << "untouched edits commit nothing";

    Type(window.medStop, "18:00:00");
    Leave(window.medStop);
    // 18 hours at 1800 units per hour.
    EXPECT_EQ(Slot(1).stopTime, 18 * 1800);
    EXPECT_TRUE(window.IsModified());
}

// A context menu opening on the edit, or another window taking the keyboard, leaves the engineer
// still typing: the half-typed text must not be committed and reformatted.
TEST_F(ScheduleEditorTest, OnlyFocusMovingWithinTheWindowCommits) {
    // Each case gives a focus-out reason and whether a focus-out for that reason commits.
    const struct {
        const char* name;
        Qt::FocusReason reason;
        bool commits;
    } cases[] = {
        {"context menu", Qt::PopupFocusReason, false},
        {"another window", Qt::ActiveWindowFocusReason, false},
        {"mouse", Qt::MouseFocusReason, true},
        {"Tab", Qt::TabFocusReason, true},
        {"Shift+Tab", Qt::BacktabFocusReason, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.hide();
        ShowAndLoad(ThreeSchedules());
        // "12:3" leaves the masked edit half filled, showing "12:3_:__".
        Type(window.medStart, "12:3");
        Leave(window.medStart, c.reason);
        EXPECT_EQ(window.IsModified(), c.commits);
        // A commit stores 12*1800 + 3*30 = 21690 units; without one, the loaded 1830 stays.
        EXPECT_EQ(Slot(1).startTime, c.commits ? 12 * 1800 + 3 * 30 : 1830);
        EXPECT_EQ(window.medStart->displayText().toStdString(),
                  c.commits ? "12:03:00" : "12:3_:__");
        // What was typed is still there to commit when the edit is really left.
        Leave(window.medStart);
        // The later Tab focus-out commits in every case, whatever the first one did.
        EXPECT_EQ(Slot(1).startTime, 12 * 1800 + 3 * 30);
        EXPECT_TRUE(window.IsModified());
    }
}

// ---------------------------------------------------------------- check boxes and buttons

TEST_F(ScheduleEditorTest, EachBoxChangesOnlyItsOwnBit) {
    // Test modes 0x8A30 set only bits that have no box, so the loop can check that no click
    // disturbs them.
    ShowAndLoad(
        {MakeSchedule(8, "Bits", 1, 0, 0x8A30)});  // bits without a box: 16, 32, 512, 2048, 32768
    const std::uint16_t untouched = 0x8A30;
    const struct {
        QCheckBox* box;
        int bit;
        bool weekDay;
    } cases[] = {
        {window.cbxSunday, 1, true},
        {window.cbxMonday, 2, true},
        {window.cbxTuesday, 4, true},
        {window.cbxWednesday, 8, true},
        {window.cbxThursday, 16, true},
        {window.cbxFriday, 32, true},
        {window.cbxSaturday, 64, true},
        {window.cbxDontSaveOK, 1, false},
        {window.cbxDontSaveFault, 2, false},
        {window.cbxDontSaveUnknown, 4, false},
        {window.cbxDontSaveSet, 8, false},
        {window.cbxLiveReport, 64, false},
        {window.cbxReportComplete, 128, false},
        {window.cbxNoKVRnetReport, 256, false},
        {window.cbxNoFilteredZavFaults, 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->text().toStdString());
        // Tag gives the bit each box stands for in its field.
        EXPECT_EQ(TfrmSchedules::Tag(c.box), c.bit);
        window.btnApply->click();  // starts each case unmodified
        c.box->click();
        // Week-day boxes write weekDays and the others write testModes; the record starts with
        // weekDays at 0.
        EXPECT_EQ(Slot(0).weekDays, c.weekDay ? c.bit : 0);
        EXPECT_EQ(Slot(0).testModes, c.weekDay ? untouched : untouched | c.bit);
        EXPECT_TRUE(window.IsModified());
        // The second click clears the same bit, which restores both fields exactly.
        c.box->click();
        EXPECT_EQ(Slot(0).weekDays, 0);
        EXPECT_EQ(Slot(0).testModes, untouched);
    }
}

// Clear and All mark the record modified only when the week days actually change.
TEST_F(ScheduleEditorTest, ClearAndAllChangeOnlyWhatDiffers) {
    const struct {
        const char* name;
        std::uint8_t days;
        QPushButton* TfrmSchedules::*button;
        std::uint8_t after;
        bool changes;
    } cases[] = {
        {"Clear with no day set", 0, &TfrmSchedules::btnClear, 0, false},
        {"Clear with two days", kMonday | kFriday, &TfrmSchedules::btnClear, 0, true},
        {"All with every day", kEveryDay, &TfrmSchedules::btnAll, kEveryDay, false},
        {"All with one day", kSunday, &TfrmSchedules::btnAll, kEveryDay, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.hide();
        // Each case loads one record with the week days under test, at list position 0 and slot 0.
        ShowAndLoad({MakeSchedule(8, "Days", 1, c.days)});
        (window.*c.button)->click();
        EXPECT_EQ(Slot(0).weekDays, c.after);
        // A button that leaves the days as they were marks nothing modified, so Apply stays
        // disabled.
        EXPECT_EQ(window.IsModified(), c.changes);
        EXPECT_EQ(window.btnApply->isEnabled(), c.changes);
        // Every week-day box is checked exactly when its Tag bit is set in the resulting days.
        for (QCheckBox* box : window.WeekdayBoxes())
            EXPECT_EQ(box->isChecked(), (c.after & TfrmSchedules::Tag(box)) != 0);
    }
}

// An active byte other than 0 or 1 is shown as active and stays as the Device sent it until the
// engineer changes the box.
TEST_F(ScheduleEditorTest, ActiveBoxWritesZeroOrOne) {
    // An active byte of 5 shows the box checked, and loading it changes nothing.
    ShowAndLoad({MakeSchedule(8, "Odd active", 5), MakeSchedule(9, "Off", 0)});
    EXPECT_TRUE(window.cbxActive->isChecked());
    EXPECT_EQ(Slot(0).active, 5);
    EXPECT_FALSE(window.IsModified());

    // Unchecking writes 0.
    window.cbxActive->click();
    EXPECT_EQ(Slot(0).active, 0);
    EXPECT_TRUE(window.IsModified());
    // Checking again writes 1, not the 5 that was loaded.
    window.cbxActive->click();
    EXPECT_EQ(Slot(0).active, 1);
}

// ---------------------------------------------------------------- Apply and Undo

TEST_F(ScheduleEditorTest, ApplyWritesTheRecordToItsSlotAndRenewsItsEntry) {
    ShowAndLoad(ThreeSchedules());
    Type(window.edName, "Renamed");
    Enter(window.edName);
    window.cbxActive->click();
    link.Clear();
    // Apply sends a single write and does not reload.
    window.btnApply->click();

    ASSERT_EQ(link.Requests().size(), 1u);
    int slot = -1;
    // Written takes the record from the payload after its first 4 bytes, and the slot from the
    // request offset divided by the record size.
    const ScheduleRecord written = Written(LastWrite(), &slot);
    EXPECT_EQ(slot, 1);
    // The write carries byte for byte the record held in slot 1.
    EXPECT_EQ(std::memcmp(&written, &Slot(1), sizeof written), 0);
    EXPECT_EQ(ScheduleName(written), "Renamed");
    EXPECT_EQ(written.active, 0);
    // Apply renews the list entry with the new name and the active state.
    EXPECT_EQ(window.cbxSchedule->itemText(0).toStdString(),
              "Rec: 2  Seq: 8 - Renamed (Not Active)");
    EXPECT_EQ(window.cbxSchedule->currentIndex(), 0);
    EXPECT_FALSE(window.IsModified()) << "the Device's answer is not awaited";
    // The write leaves no request waiting for an answer.
    EXPECT_EQ(PendingRequestCount(), 0);
}

TEST_F(ScheduleEditorTest, UndoShowsTheDevicesCopyWhenItArrives) {
    ShowAndLoad(ThreeSchedules());
    Type(window.edName, "Scratch");
    Enter(window.edName);
    link.Clear();
    // Undo asks the Device again for the current record only.
    window.btnUndo->click();

    ASSERT_EQ(link.Requests().size(), 1u);
    // Slot 1 starts at 36 bytes into the table and is 36 bytes long.
    EXPECT_EQ(RequestOffset(link.Last().payload), 36);
    EXPECT_EQ(RequestCount(link.Last().payload), 36);
    EXPECT_TRUE(window.IsModified()) << "until the Device's copy arrives";
    EXPECT_EQ(window.edName->text(), "Scratch");

    // The link was cleared before Undo, so its read is request 0.
    link.Reply(0, 0, TableSlice(TableBytes(ThreeSchedules()), 36, 36));
    EXPECT_EQ(window.edName->text(), "Nightly");
    EXPECT_EQ(ScheduleName(Slot(1)), "Nightly");
    // The Device's copy replaces both the panel and slot 1, and clears modified.
    EXPECT_FALSE(window.IsModified());
}

TEST_F(ScheduleEditorTest, UndoThatGetsNoAnswerKeepsTheChanges) {
    ShowAndLoad(ThreeSchedules());
    window.cbxSunday->click();
    window.btnUndo->click();
    // The read gets no answer at all.
    link.NoReply(static_cast<std::size_t>(LastRead()));
    EXPECT_EQ(messages.LastText().toStdString(),
              "Device failed to respond while\n attempting to load schedule");
    // A failed Undo leaves both the edits and the checked box in place.
    EXPECT_TRUE(window.IsModified());
    EXPECT_TRUE(window.cbxSunday->isChecked());
}

// ---------------------------------------------------------------- the two questions

TEST_F(ScheduleEditorTest, ChangingTheSelectionAsksAboutChanges) {
    // The Device's table, used to answer the reload of the old record.
    const std::vector<std::uint8_t> device = TableBytes(ThreeSchedules());
    const struct {
        const char* name;
        int answer;
        bool writes, reloads;
        int shownSlot;  // the record in the panel afterwards
    } cases[] = {
        {"Yes", kButtonYes, true, false, 2},
        {"No", kButtonNo, false, true, 2},
        {"Cancel", kButtonCancel, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.hide();
        ShowAndLoad(ThreeSchedules());
        window.cbxSchedule->setCurrentIndex(0);  // an earlier case left "Weekend" remembered
        ASSERT_EQ(window.CurrentSlot(), 1);
        // Adding Saturday makes slot 1 modified.
        window.cbxSaturday->click();
        link.Clear();
        messages.Clear();
        // The answer is queued before the selection changes, because the change asks at once.
        messages.QueueAnswer(c.answer);
        window.cbxSchedule->setCurrentIndex(1);  // the engineer picks "Weekend"

        ASSERT_EQ(messages.Shown().size(), 1u);
        const MessageRequest& question = messages.Shown()[0];
        EXPECT_EQ(question.text.toStdString(),
                  "Current schedule has been\n modified, download changes?");
        EXPECT_EQ(question.kind, MessageKind::Warning);
        EXPECT_EQ(question.buttons, kButtonYes | kButtonNo | kButtonCancel);
        EXPECT_EQ(question.topLeft, QuestionPlace());

        // Yes writes slot 1 with Saturday added; No writes nothing but re-reads slot 1; Cancel
        // does neither.
        EXPECT_EQ(LastWrite() >= 0, c.writes);
        if (c.writes) {
            int slot = -1;
            EXPECT_EQ(Written(LastWrite(), &slot).weekDays, kMonday | kFriday | kSaturday);
            EXPECT_EQ(slot, 1);
        }
        EXPECT_EQ(LastRead() >= 0, c.reloads);
        // Slot 2 is Weekend. List position is the slot minus 1 because slot 0 is not listed, and
        // the label shows the slot plus 1.
        EXPECT_EQ(window.CurrentSlot(), c.shownSlot);
        EXPECT_EQ(window.lblRecord->text().toInt(), c.shownSlot + 1);
        EXPECT_EQ(window.cbxSchedule->currentIndex(), c.shownSlot - 1);
        // Cancel goes back to slot 1 with the unsent Saturday still there.
        if (c.answer == kButtonCancel) {
            EXPECT_TRUE(window.IsModified());
            EXPECT_TRUE(window.cbxSaturday->isChecked());
        }
        if (c.reloads) {
            // The old record comes back from the Device; the new selection stays on show.
            EXPECT_EQ(RequestOffset(link.Requests()[static_cast<std::size_t>(LastRead())].payload),
                      36);
            EXPECT_TRUE(window.IsModified()) << "until the reloaded record arrives";
            // The reply restores slot 1's days to Monday and Friday, while Weekend stays in the
            // panel.
            link.Reply(static_cast<std::size_t>(LastRead()), 0, TableSlice(device, 36, 36));
            EXPECT_EQ(Slot(1).weekDays, kMonday | kFriday);
            EXPECT_EQ(window.CurrentSlot(), 2);
            EXPECT_EQ(window.edName->text(), "Weekend");
            EXPECT_FALSE(window.IsModified());
        }
    }
}

// The answer to a No can arrive after the engineer has started on the new record; those edits
// are still unsent and keep the modified state.
TEST_F(ScheduleEditorTest, EditsMadeWhileTheOldRecordReloadsStayModified) {
    ShowAndLoad(ThreeSchedules());
    window.cbxSaturday->click();
    messages.QueueAnswer(kButtonNo);
    window.cbxSchedule->setCurrentIndex(1);
    // The read that No sent for slot 1, answered only after the edits below.
    const int reload = LastRead();
    // Monday joins Weekend's Sunday and Saturday in slot 2 as an unsent edit.
    window.cbxMonday->click();
    window.activateWindow();
    // Typed but not committed, so the name lives only in the edit.
    Type(window.edName, "Half typed");
    link.Reply(static_cast<std::size_t>(reload), 0,
               TableSlice(TableBytes(ThreeSchedules()), 36, 36));
    // The reply restores only slot 1 and does not clear modified, which belongs to slot 2's edits.
    EXPECT_TRUE(window.IsModified());
    EXPECT_TRUE(window.cbxMonday->isChecked());
    EXPECT_EQ(Slot(2).weekDays, kSunday | kMonday | kSaturday);
    EXPECT_EQ(window.edName->text().toStdString(), "Half typed")
        << "the old record's reply keeps the typing";
    // The typed name then commits to slot 2, the record on show, not to the slot that was
    // reloaded.
    Leave(window.edName);
    EXPECT_EQ(ScheduleName(Slot(2)), "Half typed");
}

TEST_F(ScheduleEditorTest, TwoSchedulesWithOneNumber) {
    // Slots 0 and 2 both carry 8, and slot 1 is unlisted, so the list shows First then Second.
    ShowAndLoad({MakeSchedule(8, "First"), MakeSchedule(0, "Unused"), MakeSchedule(8, "Second")});
    EXPECT_EQ(window.RecordIndex(), 0) << "the first of them is selected";

    // Position 1 is slot 2, which the edit below modifies.
    window.cbxSchedule->setCurrentIndex(1);
    ASSERT_EQ(window.CurrentSlot(), 2);
    Type(window.edName, "Second edited");
    Enter(window.edName);

    // Listing unused schedules rebuilds the list, which selects the first again and asks.
    link.Clear();
    messages.QueueAnswer(kButtonYes);
    // The rebuild selects slot 0, the first record numbered 8, so the change question comes up for
    // slot 2's edit.
    window.cbxShowUnused->click();
    ASSERT_EQ(messages.Shown().size(), 1u);
    ASSERT_GE(LastWrite(), 0);
    int slot = -1;
    // Yes writes slot 2 even though the remembered number now leads to slot 0.
    EXPECT_EQ(ScheduleName(Written(LastWrite(), &slot)), "Second edited");
    EXPECT_EQ(slot, 2) << "written to its own slot";
    EXPECT_EQ(ListTexts(window.cbxSchedule)[0], "Rec: 1  Seq: 8 - First (Active)")
        << "each entry keeps naming its own record";
    EXPECT_EQ(ListTexts(window.cbxSchedule)[2], "Rec: 3  Seq: 8 - Second edited (Active)");
    EXPECT_EQ(window.CurrentSlot(), 0);
    EXPECT_EQ(window.edName->text(), "First");
}

TEST_F(ScheduleEditorTest, CancelAfterARebuildKeepsTheListOnTheEditedRecord) {
    ShowAndLoad({MakeSchedule(8, "First"), MakeSchedule(0, "Unused"), MakeSchedule(8, "Second")});
    window.cbxSchedule->setCurrentIndex(1);
    window.cbxTuesday->click();
    messages.QueueAnswer(kButtonCancel);
    // Cancel on the rebuild's question keeps slot 2 in the panel.
    window.cbxShowUnused->click();
    EXPECT_EQ(window.CurrentSlot(), 2);
    EXPECT_EQ(window.RecordIndex(), 2);
    // In the rebuilt list, which now includes Unused at position 1, slot 2 sits at position 2.
    EXPECT_EQ(window.cbxSchedule->currentIndex(), 2);
    // Only Tuesday was changed, so the name still reads Second.
    EXPECT_EQ(window.edName->text(), "Second");
    EXPECT_TRUE(window.IsModified());
}

TEST_F(ScheduleEditorTest, ClosingAsksAboutChanges) {
    const struct {
        const char* name;
        bool modify;
        int answer;
        bool asked, closes, writes;
    } cases[] = {
        {"unmodified", false, 0, false, true, false},
        {"Yes", true, kButtonYes, true, true, true},
        {"No", true, kButtonNo, true, true, false},
        {"Cancel", true, kButtonCancel, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.hide();
        ShowAndLoad(ThreeSchedules());
        if (c.modify) window.cbxThursday->click();
        link.Clear();
        messages.Clear();
        // With answer 0 no question is expected, so none is queued.
        if (c.answer) messages.QueueAnswer(c.answer);
        window.btnZavClose->click();

        // Only a modified record brings up the closing question.
        ASSERT_EQ(messages.Shown().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(messages.LastText().toStdString(),
                      "Current schedule has been modified,\n download changes before closing?");
            EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Warning);
            EXPECT_EQ(messages.Shown()[0].buttons, kButtonYes | kButtonNo | kButtonCancel);
            EXPECT_EQ(messages.Shown()[0].topLeft, QuestionPlace());
        }
        // Cancel keeps the window open; Yes and No both close it, and only Yes writes.
        EXPECT_EQ(window.isVisible(), !c.closes);
        EXPECT_EQ(LastWrite() >= 0, c.writes);
    }
}

// Closing from the title bar moves no focus; what was typed is committed and asked about.
TEST_F(ScheduleEditorTest, ClosingCommitsTheEditBeingTyped) {
    ShowAndLoad(ThreeSchedules());
    window.activateWindow();
    // The number is typed but not committed, and close moves no focus.
    Type(window.edSequenceNum, "21");
    messages.QueueAnswer(kButtonYes);
    // Closing commits the edit first, so the question sees the record as modified.
    window.close();
    EXPECT_EQ(messages.Shown().size(), 1u);
    ASSERT_GE(LastWrite(), 0);
    int slot = -1;
    // The write carries the typed number 21.
    EXPECT_EQ(Written(LastWrite(), &slot).sequenceNumber, 21);
}

TEST_F(ScheduleEditorTest, ShowingAgainReloadsAndKeepsTheRememberedNumber) {
    ShowAndLoad(ThreeSchedules());
    // Selecting Weekend makes 12 the remembered number.
    window.cbxSchedule->setCurrentIndex(1);
    EXPECT_EQ(window.RememberedSequence(), 12);
    EXPECT_FALSE(window.IsModified()) << "showing another record's boxes changes nothing";
    // Nothing is modified, so the window closes without asking.
    window.close();

    link.Clear();
    window.show();
    ASSERT_EQ(link.Requests().size(), 1u) << "every showing loads the table afresh";
    EXPECT_FALSE(window.IsModified());
    AnswerLoad(TableBytes(ThreeSchedules()), kScheduleTableBytes);
    // After the fresh load, the remembered 12 selects slot 2 again.
    EXPECT_EQ(window.CurrentSlot(), 2);
    EXPECT_EQ(window.edName->text(), "Weekend");
}

}  // namespace
