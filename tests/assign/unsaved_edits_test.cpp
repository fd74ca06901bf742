// Unsaved edits in the assignment window: what counts as one, what clears it, and the questions
// before Upload, Clear, Load File, closing the window and ending the console.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "tests/assign/assign_fixture.h"

namespace {

// Grid column indices used with Type and CellText; column 0 holds the record number.
enum Col { kRecord, kChan, kPoint, kBranch, kAddr, kLevel, kDescr };

// The first sentence shared by both questions: Upload, Clear and Load File ask whether to discard,
// while closing and exiting ask whether to save.
const QString kUnsaved =
    QStringLiteral("The assignment table has edits that were neither downloaded nor saved.");
const QString kDiscardQuestion = kUnsaved + QStringLiteral("\n\nDiscard them?");
const QString kSaveQuestion = kUnsaved + QStringLiteral("\n\nSave them to a file?");

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class UnsavedEditsTest : public AssignWindowTest {
protected:
    void SetUp() override {
        AssignWindowTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }

    // A clean table of two records (as after a load or an upload), then one description typed.
    void MakeEdit() {
        StartClean();
        Type(kDescr, 1, "Yard");
        ASSERT_TRUE(W().HasUnsavedEdits());
        // Messages from the setup are dropped, so the tests see only what their own action shows.
        messages_.Clear();
    }
    void StartClean() {
        Load({{8, 1, 5}, {18, 1, 6}}, {"Hall", "Boiler"});
        // Marked synced after the load, so the starting table has no edits.
        W().SetSynced(true);
        ASSERT_FALSE(W().HasUnsavedEdits());
    }

    // Counts only exact matches; each comparison adds 0 or 1.
    int CountShown(const QString& text) const {
        int count = 0;
        for (const MessageRequest& shown : messages_.Shown()) count += shown.text == text;
        return count;
    }

    QString PathOf(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    void WriteFile(const QString& path, const QByteArray& contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QTemporaryDir dir_;
};

// Each case starts clean, does one action and checks whether it counts as an edit; an unchanged
// value, letters in a numeric column, sorting a sorted table and a full Clear all count as
// nothing.
TEST_F(UnsavedEditsTest, WhatCountsAsAnEdit) {
    const struct {
        const char* name;
        std::function<void()> act;
        bool edited;
    } cases[] = {
        {"new channel", [this] { Type(kChan, 2, "3"); }, true},
        {"new address", [this] { Type(kAddr, 1, "77"); }, true},
        {"same address again", [this] { Type(kAddr, 1, "5"); }, false},
        {"letters for the branch", [this] { Type(kBranch, 1, "x"); }, false},
        {"new description", [this] { Type(kDescr, 2, "Pump"); }, true},
        {"same description", [this] { Type(kDescr, 2, "Boiler"); }, false},
        {"Add", [this] { W().btnAddClick(); }, true},
        {"Delete", [this] { W().btnDeleteClick(); }, true},
        {"Sort of a sorted table", [this] { W().btnSortClick(); }, false},
        {"Sort that reorders",
         [this] {
             // SetSynced drops the typed channel as an edit, so only the reordering done by Sort
             // can count.
             Type(kChan, 1, "4");
             W().SetSynced(true);
             W().btnSortClick();
         },
         true},
        {"Shift-Clear with nothing unused",
         [this] {
             // Shift-Clear takes effect on mouse-up, through btnClearMouseUp with the Shift
             // modifier.
             W().btnClearClick();
             W().btnClearMouseUp(Qt::ShiftModifier);
         },
         false},
        {"Shift-Clear that drops records",
         [this] {
             // Typing channel 0 and then syncing leaves the table clean but gives Shift-Clear a
             // record to drop.
             Type(kChan, 1, "0");
             W().SetSynced(true);
             W().btnClearClick();
             W().btnClearMouseUp(Qt::ShiftModifier);
         },
         true},
        // Nothing is left that could be lost.
        {"Clear",
         [this] {
             W().btnClearClick();
             W().btnClearMouseUp(Qt::NoModifier);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartClean();
        c.act();
        EXPECT_EQ(W().HasUnsavedEdits(), c.edited);
        // Every case began without edits, so none of them may ask a question.
        EXPECT_TRUE(messages_.Shown().empty()) << "no question while nothing was edited";
    }
}

TEST_F(UnsavedEditsTest, DownloadUploadSaveAndLoadLeaveNothingUnsaved) {
    // Upload and Download end by marking the table synced.
    MakeEdit();
    // SetSynced(true) alone clears an edit, while SetSynced(false) below leaves it in place.
    W().SetSynced(true);
    EXPECT_FALSE(W().HasUnsavedEdits());
    MakeEdit();
    W().SetSynced(false);
    EXPECT_TRUE(W().HasUnsavedEdits());

    const QString path = PathOf("table.xml");
    messages_.QueueFileName(path);
    W().btnSaveFileClick();
    EXPECT_EQ(messages_.LastText(), "File sucsessfully saved");
    EXPECT_FALSE(W().HasUnsavedEdits());

    MakeEdit();
    // Yes discards the edit before the load goes ahead.
    messages_.QueueAnswer(kButtonYes);
    messages_.QueueFileName(path);
    W().btnLoadFileClick();
    EXPECT_EQ(messages_.LastText(), "File sucsessfully loaded");
    EXPECT_FALSE(W().HasUnsavedEdits());

    // Failures keep the edits.
    MakeEdit();
    // Neither a failed save nor a failed load clears the edit or the edited text.
    messages_.QueueFileName(PathOf("no/such/dir/table.xml"));
    W().btnSaveFileClick();
    EXPECT_TRUE(messages_.LastText().startsWith("Error saving file!\n"));
    messages_.QueueAnswer(kButtonYes);
    messages_.QueueFileName(PathOf("missing.xml"));
    W().btnLoadFileClick();
    EXPECT_TRUE(messages_.LastText().startsWith("Error laoding file!\n"));
    EXPECT_TRUE(W().HasUnsavedEdits());
    EXPECT_EQ(T().descriptions[0].text, "Yard");
}

// Upload, Clear and Load File replace the table: with unsaved edits each asks Yes / No first.
TEST_F(UnsavedEditsTest, UploadClearAndLoadAskBeforeReplacingEdits) {
    const QString file = PathOf("other.xml");
    // A one-record file whose address 9 shows that the load went ahead.
    WriteFile(file,
              "<ZAV_Test_Viewer><ZAV_Assignments><ZAV_Point Point_ID=\"28\" Branch_Number=\"1\" "
              "ZAV_Address=\"9\"/></ZAV_Assignments></ZAV_Test_Viewer>");
    const struct {
        const char* name;
        std::function<void()> act;
        // Whether the action went ahead; and that it is over (answers, requests).
        std::function<bool()> wentAhead;
    } actions[] = {
        {"Upload", [this] { W().btnUploadClick(); },
         [this] {
             // A request means the upload started; answering it with no reply and clearing the
             // link ends that transfer before the next round.
             if (Link().Requests().empty()) return false;
             Link().NoReply(0);
             Link().Clear();
             return true;
         }},
        {"Clear",
         [this] {
             W().btnClearClick();
             W().btnClearMouseUp(Qt::NoModifier);
         },
         [this] { return T().count == 0; }},
        {"Shift-Clear",
         [this] {
             // With Show All unchecked and slot 0 marked unused, Shift-Clear empties the whole
             // table.
             W().cbxShowAll->setChecked(false);
             T().records[0].Point_ID = 0;  // slot 0 unused: everything goes
             W().btnClearClick();
             W().btnClearMouseUp(Qt::ShiftModifier);
         },
         [this] { return T().count == 0; }},
        {"Load File",
         [this, file] {
             messages_.QueueFileName(file);
             W().btnLoadFileClick();
         },
         [this] {
             // Yes must reach the file dialog; clearing the messages keeps the next round's
             // question count at zero.
             const bool asked = !messages_.Dialogs().empty();
             messages_.Clear();
             return asked && T().count == 1 && T().records[0].ZAV_Address == 9u;
         }},
    };
    // Each action is tried with the answer No, then Yes, then once more without any edit.
    for (const auto& action : actions) {
        SCOPED_TRACE(action.name);
        for (const int answer : {kButtonNo, kButtonYes}) {
            SCOPED_TRACE(answer == kButtonYes ? "Yes" : "No");
            MakeEdit();
            messages_.QueueAnswer(answer);
            action.act();
            ASSERT_FALSE(messages_.Shown().empty());
            // The question is shown first, before any dialog or result message.
            const MessageRequest& question = messages_.Shown().front();
            EXPECT_EQ(question.text, kDiscardQuestion);
            EXPECT_EQ(question.kind, MessageKind::Confirmation);
            EXPECT_EQ(question.buttons, kButtonYes | kButtonNo);
            EXPECT_TRUE(question.placed);
            // The question is asked exactly once, even when the action goes on to show more
            // messages.
            EXPECT_EQ(CountShown(kDiscardQuestion), 1);
            if (answer == kButtonNo) {
                EXPECT_FALSE(action.wentAhead());
                EXPECT_TRUE(messages_.Dialogs().empty());
                EXPECT_EQ(T().descriptions[0].text, "Yard") << "the edits are still there";
                EXPECT_TRUE(W().HasUnsavedEdits());
            } else {
                EXPECT_TRUE(action.wentAhead());
            }
        }
        // Without edits the action goes ahead at once.
        StartClean();
        messages_.Clear();
        action.act();
        EXPECT_EQ(CountShown(kDiscardQuestion), 0);
        EXPECT_TRUE(action.wentAhead());
    }
}

// Closing the window asks Save / Discard / Cancel; Discard takes the table back to before the
// edits, since the window and its table live on.
TEST_F(UnsavedEditsTest, ClosingTheWindowAsksSaveDiscardCancel) {
    const QString path = PathOf("closed.xml");
    const struct {
        const char* name;
        int answer;
        QString file;  // for Save: the dialog's answer
        bool closed;
        const char* description;  // of record 1 afterwards
        bool edited;
    } cases[] = {
        {"Cancel", kButtonCancel, {}, false, "Yard", true},
        {"Discard", kButtonDiscard, {}, true, "Hall", false},
        {"Save", kButtonSave, path, true, "Yard", false},
        {"Save, dialog cancelled", kButtonSave, {}, false, "Yard", true},
    };
    // The Close button, closing the window and the File menu's Close must all ask the same
    // question.
    const struct {
        const char* name;
        std::function<void(TfrmZavAssign&)> close;
    } ways[] = {
        {"Close button", [](TfrmZavAssign& w) { w.btnZavCloseClick(); }},
        {"window closed", [](TfrmZavAssign& w) { w.close(); }},
        {"File menu Close", [](TfrmZavAssign& w) { w.mmClose->trigger(); }},
    };
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << way.name << ", " << c.name);
            QFile::remove(path);
            W().show();
            MakeEdit();
            Type(kChan, 2, "5");  // a second edit: Discard takes back both
            messages_.Clear();
            messages_.QueueAnswer(c.answer);
            // Only the Save cases queue a name; without one the save dialog is cancelled and the
            // window stays open.
            if (!c.file.isEmpty()) messages_.QueueFileName(c.file);
            way.close(W());

            ASSERT_FALSE(messages_.Shown().empty());
            const MessageRequest& question = messages_.Shown().front();
            EXPECT_EQ(question.text, kSaveQuestion);
            EXPECT_EQ(question.kind, MessageKind::Confirmation);
            EXPECT_EQ(question.buttons, kButtonSave | kButtonDiscard | kButtonCancel);
            EXPECT_EQ(W().isVisible(), !c.closed);
            EXPECT_EQ(T().descriptions[0].text, c.description);
            // Typing channel 5 in row 2 changed Point_ID from 18 to 48, and only Discard brings 18
            // back.
            EXPECT_EQ(T().records[1].Point_ID, c.answer == kButtonDiscard ? 18 : 48);
            EXPECT_EQ(W().CellText(kPoint, 2), c.answer == kButtonDiscard ? "18" : "48");
            EXPECT_EQ(W().HasUnsavedEdits(), c.edited);
            // A file exists only when Save got a name from the dialog.
            EXPECT_EQ(QFile::exists(path), !c.file.isEmpty());
            if (!c.file.isEmpty()) {
                EXPECT_TRUE(ReadAll(path).contains("Description=\"Yard\""));
            }
        }
        // Nothing edited: it closes without a word.
        W().show();
        // StartClean after the cases leaves a table without edits for the silent close.
        StartClean();
        messages_.Clear();
        way.close(W());
        EXPECT_FALSE(W().isVisible());
        EXPECT_TRUE(messages_.Shown().empty());
    }
}

// Exit, the Exit button and closing the main window ask about the edits before the console ends.
TEST_F(UnsavedEditsTest, EndingTheConsoleAsksSaveDiscardCancel) {
    const QString path = PathOf("at-exit.xml");
    const struct {
        const char* name;
        std::function<void(TfrmMain&)> exit;
    } ways[] = {
        {"menu Exit", [](TfrmMain& m) { m.mmFileExit->trigger(); }},
        {"button Exit", [](TfrmMain& m) { m.btnDone->click(); }},
        {"window closed", [](TfrmMain& m) { m.close(); }},
    };
    const struct {
        const char* name;
        int answer;
        QString file;
        bool ends;
    } cases[] = {
        {"Cancel", kButtonCancel, {}, false},
        {"Save, dialog cancelled", kButtonSave, {}, false},
        {"Discard", kButtonDiscard, {}, true},
        {"Save", kButtonSave, path, true},
    };
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << way.name << ", " << c.name);
            QFile::remove(path);
            MakeEdit();
            messages_.QueueAnswer(c.answer);
            if (!c.file.isEmpty()) messages_.QueueFileName(c.file);
            // The timer runs while the console lives and ending the console stops it, so its state
            // afterwards tells which way the exit went.
            main_->tmrUpdate->start();
            // The loop ends with 0 when the console ends, with 99 when it stays.
            QTimer guard;
            // If nothing ends the loop, the guard ends it with 99 after 3 seconds, so the test
            // cannot hang.
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
            guard.start(3000);
            // The exit action runs inside the loop that exec starts below; if tmrUpdate is still
            // active afterwards, the console stayed and the loop is ended with 99.
            QTimer::singleShot(0, [&] {
                way.exit(*main_);
                if (main_->tmrUpdate->isActive()) QCoreApplication::exit(99);
            });
            EXPECT_EQ(QApplication::exec(), c.ends ? 0 : 99);
            EXPECT_EQ(main_->tmrUpdate->isActive(), !c.ends);
            // Stopped so each round begins from the same timer state.
            main_->tmrUpdate->stop();
            ASSERT_FALSE(messages_.Shown().empty());
            EXPECT_EQ(messages_.Shown().front().text, kSaveQuestion);
            EXPECT_EQ(messages_.Shown().front().buttons,
                      kButtonSave | kButtonDiscard | kButtonCancel);
            EXPECT_EQ(QFile::exists(path), !c.file.isEmpty());
            EXPECT_EQ(T().descriptions[0].text, "Yard") << "ending keeps the table as it is";
        }
        // Nothing edited: the console ends without a question.
        StartClean();
        messages_.Clear();
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(3000);
        // Here 0 is expected, so a question or a guard timeout, which ends the loop with 99, fails
        // the check.
        QTimer::singleShot(0, [&] { way.exit(*main_); });
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(messages_.Shown().empty());
    }
}
