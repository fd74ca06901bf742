// The assignment window's check before a table leaves it: the placed reports and the repair.
#include "tests/assign/assign_fixture.h"

namespace {

// Expected top-left of a placed report: the window frame's centre moved left and up by the given
// amounts, using integer halves. A 500 by 509 frame at (100, 80) with left 155 and up 50 gives
// (195, 284).
QPoint Placed(const QWidget& window, int left, int up) {
    const QRect frame = window.frameGeometry();
    return {frame.left() + frame.width() / 2 - left, frame.top() + frame.height() / 2 - up};
}

}  // namespace

TEST_F(AssignWindowTest, EmptyTablePassesSilently) {
    Load({});
    // A return of -1 means the check found nothing to report, and an empty table shows no box.
    EXPECT_EQ(W().CheckAssignments(), -1);
    EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(AssignWindowTest, StoppingReportsArePlacedAndReturnZero) {
    struct Case {
        std::initializer_list<Rec> records;
        int left;  // -1: at the window's left edge
    };
    // Two records sharing address 101 give a box 155 pixels left of the centre. A record with
    // address 0 gives a box at the frame's left edge.
    for (const Case& c : {Case{{{8, 1, 101}, {8, 2, 101}}, 155}, Case{{{8, 2, 0}}, -1}}) {
        Load(c.records);
        messages_.Clear();
        EXPECT_EQ(W().CheckAssignments(), 0);
        ASSERT_EQ(messages_.Shown().size(), 1u);
        const MessageRequest& shown = messages_.Shown()[0];
        EXPECT_EQ(shown.kind, MessageKind::Error);
        EXPECT_EQ(shown.buttons, kButtonOk);
        // Passing half the frame width as left makes Placed return the frame's own left edge.
        const int left = c.left < 0 ? W().frameGeometry().width() / 2 : c.left;
        EXPECT_EQ(shown.topLeft, Placed(W(), left, 50));
    }
}

TEST_F(AssignWindowTest, RepairOfferedAsYesOrCancel) {
    // Branch 0 brings a repair offer. Cancel leaves the record untouched and still stops the check
    // with 0.
    Load({{8, 0, 5}});
    messages_.QueueAnswer(kButtonCancel);
    EXPECT_EQ(W().CheckAssignments(), 0);
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].buttons, kButtonYes | kButtonCancel);
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.Shown()[0].topLeft, Placed(W(), W().frameGeometry().width() / 2, 50));
    EXPECT_EQ(T().records[0].Branch_Number, 0u);  // nothing repaired
}

// After Yes the branch becomes 1 and Auto Number ends unticked. Synced is cleared, and a second
// check passes with -1.
TEST_F(AssignWindowTest, YesRepairsWithAutoNumberWhereOfferedAndRestoresTheBox) {
    Load({{8, 0, 5}});
    W().SetSynced(true);
    messages_.QueueAnswer(kButtonYes);
    EXPECT_EQ(W().CheckAssignments(), 1);
    EXPECT_EQ(T().records[0].Branch_Number, 1u);
    EXPECT_FALSE(W().cbxAutoNumber->isChecked());
    EXPECT_FALSE(W().IsSynced());
    EXPECT_EQ(W().CheckAssignments(), -1);
}

TEST_F(AssignWindowTest, YesOnOrderOnlySortsAsTheBoxStands) {
    for (const bool autoNumber : {false, true}) {
        SCOPED_TRACE(autoNumber ? "Auto Number ticked" : "Auto Number unticked");
        // The records are out of channel order. After Yes only a ticked Auto Number renumbers the
        // branches, so 3 and 2 both become 1 within their channels.
        Load({{18, 3, 500}, {8, 2, 600}});
        W().cbxAutoNumber->setChecked(autoNumber);
        messages_.QueueAnswer(kButtonYes);
        EXPECT_EQ(W().CheckAssignments(), 1);
        EXPECT_FALSE(messages_.LastText().contains("auto-number"));
        const std::vector<Triple> sorted = autoNumber
                                               ? std::vector<Triple>{{8, 1, 600}, {18, 1, 500}}
                                               : std::vector<Triple>{{8, 2, 600}, {18, 3, 500}};
        EXPECT_EQ(Shown(T()), sorted);
        EXPECT_EQ(W().cbxAutoNumber->isChecked(), autoNumber);
    }
}

TEST_F(AssignWindowTest, DescriptionsTypedInGridFollowTheirRecordsThroughSort) {
    Load({});
    // Two rows typed in by hand, the later one on the lower channel.
    const struct {
        const char *channel, *branch, *address, *description;
    } rows[] = {{"3", "1", "300", "Boiler"}, {"1", "1", "100", "Pump"}};
    for (const auto& row : rows) {
        W().btnAddClick();
        // Add appends, so the new record's 1-based row equals the count.
        const int r = T().count;
        Type(1, r, row.channel);
        Type(3, r, row.branch);
        Type(4, r, row.address);
        Type(6, r, row.description);
    }
    W().SetSynced(true);
    W().btnSortClick();
    // Channel 3 was stored as point id 28 and channel 1 as 8, so Pump sorts first and its
    // description moves with it.
    EXPECT_EQ(Shown(T()), (std::vector<Triple>{{8, 1, 100}, {28, 1, 300}}));
    EXPECT_EQ(Descriptions(T()), (std::vector<std::string>{"Pump", "Boiler"}));
    EXPECT_EQ(W().CellText(6, 1), "Pump");
    EXPECT_FALSE(W().IsSynced());
}
