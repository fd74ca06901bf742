// Editing the assignment table in the grid: the commit rules of each column, Add, Delete, the two
// kinds of Clear, and what the grid shows.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "tests/assign/assign_fixture.h"
#include "tests/support/wait.h"

namespace {

// Column indices in grid order, matching the headers Record, Chan #, Point ID, Branch, ZAV Addr,
// Set Level and Description.
enum Col { kRecord, kChan, kPoint, kBranch, kAddr, kLevel, kDescr };

// Rows passed to CellText are 1-based; row 0 reads the header.
QStringList RowTexts(TfrmZavAssign& window, int row) {
    QStringList texts;
    for (int column = 0; column < 7; ++column) texts << window.CellText(column, row);
    return texts;
}

// Opens the in-place editor on a cell, puts text into it and leaves it with Enter.
void EditInPlace(QTableWidget* grid, int column, int row, const QString& text) {
    // The grid needs focus and a current cell before editItem opens an editor on it.
    grid->setFocus();
    grid->setCurrentCell(row - 1, column);
    grid->editItem(grid->item(row - 1, column));
    // A QPointer, so the wait below sees null if Qt deletes the editor rather than only hiding it.
    QPointer<QLineEdit> editor;
    // The last visible line edit in the viewport is taken as the open editor; hidden leftovers are
    // skipped.
    for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>())
        if (open->isVisible()) editor = open;
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &press);
    // The editor hands over its text from the event loop.
    ASSERT_TRUE(WaitUntil([&] { return !editor || !editor->isVisible(); }, 2000));
    // Runs deferred deletions so that a closed editor cannot be found by the next search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST_F(AssignWindowTest, EachColumnCommitsItsOwnRule) {
    // Each case starts from point id 8 (channel 1), branch 1, address 500, synced.
    struct Case {
        int column;
        const char* typed;
        int point, branch, address;  // stored afterwards
    };
    // Channels map to point ids as 10c-2: 5 gives 48 and 32 gives 318. A point id is normalised
    // the same way: 1 and 10 belong to channel 1 and become 8, while 11 and 15 become 18. Channels
    // 40 and -3 and point ids 5000 and -3 are refused. Letters leave the channel as it is. A
    // branch is held to 0 to 255, and an address to 0 to 999999 after trimming spaces.
    const Case cases[] = {
        // A channel the Device does not have is refused (see ChannelOutOfRangeIsRefused...).
        {kChan, "5", 48, 1, 500},   {kChan, "40", 8, 1, 500},         {kChan, "0", 0, 1, 500},
        {kChan, "-3", 8, 1, 500},   {kChan, "1", 8, 1, 500},          {kChan, "x", 8, 1, 500},
        {kChan, "32", 318, 1, 500}, {kPoint, "320", 318, 1, 500},     {kPoint, "1", 8, 1, 500},
        {kPoint, "8", 8, 1, 500},   {kPoint, "10", 8, 1, 500},        {kPoint, "11", 18, 1, 500},
        {kPoint, "15", 18, 1, 500}, {kPoint, "5000", 8, 1, 500},      {kPoint, "0", 0, 1, 500},
        {kPoint, "-3", 8, 1, 500},  {kBranch, "300", 8, 255, 500},    {kBranch, "7", 8, 7, 500},
        {kBranch, "1", 8, 1, 500},  {kBranch, "-2", 8, 0, 500},       {kBranch, "two", 8, 1, 500},
        {kAddr, "abc", 8, 1, 500},  {kAddr, "1234567", 8, 1, 999999}, {kAddr, " 777 ", 8, 1, 777},
        {kAddr, "500", 8, 1, 500},  {kAddr, "-5", 8, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " typed '" << c.typed << "'");
        // Each case starts from a fresh record with set level -1600 and description Hall, so the
        // cases do not affect each other.
        Load({{8, 1, 500, -1600}}, {"Hall"});
        W().SetSynced(true);

        Type(c.column, 1, QString::fromLatin1(c.typed));

        const AssignmentRecord& record = T().records[0];
        EXPECT_EQ(record.Point_ID, c.point);
        EXPECT_EQ(record.Branch_Number, static_cast<unsigned>(c.branch));
        EXPECT_EQ(record.ZAV_Address, static_cast<unsigned>(c.address));
        EXPECT_EQ(record.Set_Level, -1600);
        // Synced survives only when the stored point id, branch and address are all still the
        // starting ones.
        const bool changed = c.point != 8 || c.branch != 1 || c.address != 500;
        EXPECT_EQ(W().IsSynced(), !changed);
        // The whole row shows what is stored, also where the typed text was not taken.
        EXPECT_EQ(
            RowTexts(W(), 1),
            (QStringList{"1", QString::number(ChannelOfPoint(record.Point_ID)),
                         QString::number(record.Point_ID), QString::number(record.Branch_Number),
                         QString::number(record.ZAV_Address), "-12.50", "Hall"}));
        // The description still belongs to the record as it now is.
        EXPECT_EQ(T().descriptions[0].key, DescriptionKey(record.ZAV_Address, record.Point_ID));
    }
}

// Cut to channel 32, a typo would move the unit to another channel without a word.
TEST_F(AssignWindowTest, ChannelOutOfRangeIsRefusedSayingWhy) {
    // Each refusal names the typed value and the allowed range in a single warning. The record,
    // its cells and synced are left as they were.
    const struct {
        int column;
        const char* typed;
        const char* message;
    } cases[] = {
        {kChan, "33",
         "Channel 33 is out of range: a Device has channels 1 to 32 (0 leaves the unit without a "
         "channel)."},
        {kChan, "-1",
         "Channel -1 is out of range: a Device has channels 1 to 32 (0 leaves the unit without a "
         "channel)."},
        {kPoint, "321",
         "Point ID 321 is out of range: enter 0 to 320; a Device has channels 1 to 32, ten point "
         "IDs each."},
        {kPoint, "-5",
         "Point ID -5 is out of range: enter 0 to 320; a Device has channels 1 to 32, ten point "
         "IDs each."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starting from point id 48 (channel 5) makes a revert of either cell show as a change
        // from the default values.
        Load({{48, 1, 500, -1600}}, {"Hall"});
        W().SetSynced(true);
        messages_.Clear();
        Type(c.column, 1, QString::fromLatin1(c.typed));
        EXPECT_EQ(T().records[0].Point_ID, 48);
        EXPECT_TRUE(W().IsSynced());
        EXPECT_EQ(W().CellText(kChan, 1), "5");
        EXPECT_EQ(W().CellText(kPoint, 1), "48");
        ASSERT_EQ(messages_.Shown().size(), 1u);
        EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Warning);
        EXPECT_EQ(messages_.LastText(), c.message);
    }
}

// A description edit changes neither the record nor the synced state. The label pads "synced" with
// spaces to the width of "not synced".
TEST_F(AssignWindowTest, DescriptionEditKeepsSyncedAndRecord) {
    Load({{8, 1, 500}});
    W().SetSynced(true);
    Type(kDescr, 1, "Boiler house");
    EXPECT_EQ(T().descriptions[0].text, "Boiler house");
    EXPECT_TRUE(W().IsSynced());
    EXPECT_EQ(W().lblSynced->text(), "   synced");
}

TEST_F(AssignWindowTest, PointIdLeftAsItCameUntilEdited) {
    // A point id from the Device that is not 10c-2 shows as it is; letters typed into "Chan #"
    // normalise it to its channel's 10c-2.
    Load({{15, 1, 500}});
    // Point id 15 is shown unchanged, and its channel 2 is still derived from it.
    EXPECT_EQ(W().CellText(kPoint, 1), "15");
    EXPECT_EQ(W().CellText(kChan, 1), "2");
    // Letters are not a channel, yet they still normalise 15 to channel 2's 10c-2, which is 18.
    Type(kChan, 1, "zz");
    EXPECT_EQ(T().records[0].Point_ID, 18);
}

TEST_F(AssignWindowTest, AddressFromDeviceBeyondGridLimitSurvivesBadInput) {
    // 5000000 is beyond the 999999 the grid would store, and rejected text must not clamp or zero
    // it.
    Load({{8, 1, 5000000}});
    Type(kAddr, 1, "oops");
    EXPECT_EQ(T().records[0].ZAV_Address, 5000000u);
}

TEST_F(AssignWindowTest, EditsOfTheBlankRowAreNotPossible) {
    Load({});
    // An empty table still shows one blank row, and none of its cells can be edited.
    ASSERT_EQ(W().sgModuleList->rowCount(), 1);
    EXPECT_EQ(RowTexts(W(), 1), QStringList(7, QString()));
    for (int column = 0; column < 7; ++column)
        EXPECT_FALSE(W().sgModuleList->item(0, column)->flags() & Qt::ItemIsEditable);
    // Row 0 of CellText is the header, so an empty table still has its column titles.
    EXPECT_EQ(W().CellText(kChan, 0), "Chan #");
}

TEST_F(AssignWindowTest, SetLevelAndRecordColumnsTakeNoInput) {
    Load({{8, 1, 500}});
    for (int column = 0; column < 7; ++column) {
        // Record is a row number and Set Level is display only, so only these two columns refuse
        // edits.
        const bool editable = column != kRecord && column != kLevel;
        EXPECT_EQ(bool(W().sgModuleList->item(0, column)->flags() & Qt::ItemIsEditable), editable)
            << "column " << column;
    }
}

TEST_F(AssignWindowTest, SetLevelShownInDbu) {
    // kSetLevelNotSet is shown as Not Set. The other values are raw divided by 128 to two places:
    // 1 gives 0.01 and 32767 gives 255.99.
    Load({{8, 1, 1, kSetLevelNotSet}, {8, 2, 2, -1600}, {8, 3, 3, 1}, {8, 4, 4, 32767}});
    EXPECT_EQ(W().CellText(kLevel, 1), "Not Set");
    EXPECT_EQ(W().CellText(kLevel, 2), "-12.50");
    EXPECT_EQ(W().CellText(kLevel, 3), "0.01");
    EXPECT_EQ(W().CellText(kLevel, 4), "255.99");
}

TEST_F(AssignWindowTest, AddAppendsEmptyRecordUntilTableFull) {
    Load({});
    W().SetSynced(true);
    W().btnAddClick();
    EXPECT_EQ(T().count, 1);
    EXPECT_FALSE(W().IsSynced());
    // An added record has zero point id, branch and address, an unset level and no description.
    // The cursor lands on its Chan # cell, ready for typing.
    EXPECT_EQ(RowTexts(W(), 1), (QStringList{"1", "0", "0", "0", "0", "Not Set", ""}));
    EXPECT_EQ(W().sgModuleList->currentRow(), 0);
    EXPECT_EQ(W().sgModuleList->currentColumn(), kChan);

    // Fills every slot; one more Add leaves the count, the rows and the cursor on the last row as
    // they were.
    for (int i = 1; i < kAssignmentSlots; ++i) W().btnAddClick();
    ASSERT_EQ(T().count, kAssignmentSlots);
    W().btnAddClick();
    EXPECT_EQ(T().count, kAssignmentSlots);
    EXPECT_EQ(W().sgModuleList->rowCount(), kAssignmentSlots);
    EXPECT_EQ(W().sgModuleList->currentRow(), kAssignmentSlots - 1);
}

TEST_F(AssignWindowTest, DeleteRemovesSelectedRowAndItsDescriptionOnly) {
    Load({{8, 1, 100}, {8, 2, 200}, {8, 3, 300}}, {"North", "South", "West"});
    W().SetSynced(true);
    // Selects the middle record (grid row index 1); only the row matters to Delete, not the
    // column.
    W().sgModuleList->setCurrentCell(1, kAddr);

    W().btnDeleteClick();

    EXPECT_EQ(Shown(T()), (std::vector<Triple>{{8, 1, 100}, {8, 3, 300}}));
    EXPECT_EQ(Descriptions(T()), (std::vector<std::string>{"North", "West"}));
    // The records and descriptions after the deleted one shift up a slot. The shifted description
    // keeps its key for address 300 and point id 8.
    EXPECT_EQ(T().descriptions[1].key, DescriptionKey(300, 8));
    EXPECT_EQ(W().CellText(kDescr, 2), "West");
    // Slot 2 is now past the count, and both it and the last description slot are left empty.
    EXPECT_EQ(T().records[2].Set_Level, kSetLevelNotSet);  // the vacated slot is empty
    EXPECT_EQ(T().descriptions[kAssignmentSlots - 1].text, "");
    EXPECT_FALSE(W().IsSynced());
}

TEST_F(AssignWindowTest, DeleteOnEmptyTableDoesNothing) {
    Load({});
    W().SetSynced(true);
    // With no records Delete neither changes the table nor clears synced.
    W().btnDeleteClick();
    EXPECT_EQ(T().count, 0);
    EXPECT_TRUE(W().IsSynced());
}

TEST_F(AssignWindowTest, ShiftClearKeepsRecordsBeforeFirstUnusedSlot) {
    struct Case {
        bool showAll;
        int count;
    };
    for (const Case c : {Case{false, 3}, Case{true, 5}}) {
        SCOPED_TRACE(c.showAll ? "Show All Records" : "used records only");
        // Slot 3 is the first unused slot. With Show All the count stays 5 while slot 4 is still
        // emptied. Without it, the count drops to 3.
        Load({{8, 1, 1}, {8, 2, 2}, {18, 1, 3}, {0, 0, 0}, {28, 1, 5}}, {"a", "b", "c", "d", "e"});
        W().cbxShowAll->setChecked(c.showAll);
        W().SetSynced(true);

        // A Shift clear needs the click first, like a plain one.
        W().btnClearClick();
        W().btnClearMouseUp(Qt::ShiftModifier);

        EXPECT_EQ(T().count, c.count);
        EXPECT_EQ(W().sgModuleList->rowCount(), c.count);
        EXPECT_EQ(T().records[2].ZAV_Address, 3u);
        EXPECT_EQ(T().records[4].Point_ID, 0);  // emptied, shown or not
        EXPECT_EQ(T().descriptions[2].text, "c");
        EXPECT_EQ(T().descriptions[4].text, "");
        // Emptying unused slots does not change the table as sent, so synced is kept.
        EXPECT_TRUE(W().IsSynced());
    }
}

TEST_F(AssignWindowTest, ClearEmptiesEverythingOnlyOnMouseUpAfterClick) {
    Load({{8, 1, 1}, {8, 2, 2}}, {"a", "b"});
    W().SetSynced(true);

    // A mouse-up with no click before it must not clear anything.
    W().btnClearMouseUp(Qt::NoModifier);  // a mouse-up without a click first
    EXPECT_EQ(T().count, 2);

    W().btnClearClick();
    W().btnClearMouseUp(Qt::NoModifier);
    EXPECT_EQ(T().count, 0);
    EXPECT_EQ(T().descriptions[0].text, "");
    EXPECT_FALSE(W().IsSynced());
    // A cleared table shows the single blank row.
    EXPECT_EQ(W().sgModuleList->rowCount(), 1);

    // The clear is consumed: the next mouse-up alone does nothing.
    Load({{8, 1, 1}});
    W().btnClearMouseUp(Qt::NoModifier);
    EXPECT_EQ(T().count, 1);
}

TEST_F(AssignWindowTest, FindAssignmentLooksAtShownRecordsByChannelAndBranch) {
    Load({{8, 1, 111}, {8, 2, 222}, {15, 2, 333}, {18, 2, 444}});
    struct Case {
        int count, channel, branch;
        int address;  // 0 = none found
    };
    // Only the first count slots are searched. A record's channel comes from its point id, so 15
    // and 18 both count as channel 2. The first one in slot order is returned.
    const Case cases[] = {
        {4, 1, 2, 222}, {1, 1, 2, 0},  // slot 1 is beyond the count
        {4, 2, 2, 333},                // point id 15 is channel 2; the first match wins
        {4, 1, 1, 111}, {4, 3, 1, 0}, {0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        // Setting the count directly limits the search without reloading the grid.
        T().count = c.count;
        const AssignmentRecord* found = W().FindAssignment(c.channel, c.branch);
        EXPECT_EQ(found ? static_cast<int>(found->ZAV_Address) : 0, c.address)
            << "count " << c.count << ", channel " << c.channel << ", branch " << c.branch;
    }
}

TEST_F(AssignWindowTest, SyncedLabelFollowsState) {
    W().SetSynced(true);
    EXPECT_EQ(W().lblSynced->text(), "   synced");
    W().SetSynced(false);
    EXPECT_EQ(W().lblSynced->text(), "not synced");
    // A new Device address in the main window means the table no longer matches.
    W().SetSynced(true);
    // A different Device address makes the loaded table no longer match, so synced is cleared.
    main_->ApplyDeviceIdentity("10.0.0.9", "Plant Room");
    EXPECT_FALSE(W().IsSynced());
}

TEST_F(AssignWindowTest, TabSkipsColumnsThatTakeNoInput) {
    Load({{8, 1, 1}, {8, 2, 2}});
    W().show();
    QTableWidget* grid = W().sgModuleList;
    grid->setFocus();
    struct Case {
        int fromRow, fromColumn;
        Qt::Key key;
        int toRow, toColumn;
    };
    // Tab from ZAV Addr skips Set Level. Tab from Description wraps to the next row's Chan # and
    // skips Record. Backtab walks the same path in reverse.
    const Case cases[] = {
        {0, kAddr, Qt::Key_Tab, 0, kDescr},
        {0, kDescr, Qt::Key_Tab, 1, kChan},
        {1, kChan, Qt::Key_Backtab, 0, kDescr},
        {0, kDescr, Qt::Key_Backtab, 0, kAddr},
    };
    for (const Case& c : cases) {
        grid->setCurrentCell(c.fromRow, c.fromColumn);
        QKeyEvent press(QEvent::KeyPress, c.key,
                        c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
        EXPECT_EQ(grid->currentRow(), c.toRow) << "from column " << c.fromColumn;
        EXPECT_EQ(grid->currentColumn(), c.toColumn) << "from column " << c.fromColumn;
    }
}

TEST_F(AssignWindowTest, InPlaceEditIsCommittedWhenLeftWithTabOrEnter) {
    W().show();
    QTableWidget* grid = W().sgModuleList;
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Enter");
        Load({{8, 1, 1}});
        W().SetSynced(true);
        grid->setFocus();
        grid->setCurrentCell(0, kChan);
        // Opens the editor on Chan #; typing 5 there must store point id 48.
        grid->editItem(grid->item(0, kChan));
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible()) editor = open;
        ASSERT_NE(editor, nullptr);
        editor->setText("5");
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(editor, &press);
        // The editor commits from the event loop, so this polls until the record changes or 2000
        // ms pass.
        ASSERT_TRUE(WaitUntil([&] { return T().records[0].Point_ID == 48; }, 2000));
        EXPECT_EQ(W().CellText(kPoint, 1), "48");
        EXPECT_FALSE(W().IsSynced());
        // Only Tab moves the cursor, to the next editable column, which is Point ID.
        if (key == Qt::Key_Tab) {
            EXPECT_EQ(grid->currentColumn(), kPoint);
        }
        // Let the closed editor go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AssignWindowTest, RetypingTheShownValueStillCommitsIt) {
    // A point id from the Device that is not 10c-2 shows as it is; typing its own point id or
    // channel again stores its channel's 10c-2. A value that is already normal stays synced.
    struct Case {
        int column;
        const char* typed;
        int point;
    };
    // 15 is not a 10c-2 value. Retyping it or its channel 2 stores 18 and clears synced. Retyping
    // the branch or address leaves 15 and stays synced.
    const Case cases[] = {
        {kPoint, "15", 18}, {kChan, "2", 18}, {kBranch, "1", 15}, {kAddr, "500", 15}};
    W().show();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " typed " << c.typed);
        Load({{15, 1, 500}});
        W().SetSynced(true);
        // Confirms the typed text equals what the cell already shows, so the edit is a retype with
        // no change in text.
        ASSERT_EQ(W().CellText(c.column, 1), c.typed);
        EditInPlace(W().sgModuleList, c.column, 1, QString::fromLatin1(c.typed));
        EXPECT_EQ(T().records[0].Point_ID, c.point);
        EXPECT_EQ(W().IsSynced(), c.point == 15);
        EXPECT_EQ(W().CellText(kPoint, 1), QString::number(c.point));
    }
}
