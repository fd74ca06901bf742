// The address field: what the engineer types, what DeviceAddress becomes, what the field shows
// afterwards, and what a change does to the caption and the assignment table.
#include <QFocusEvent>
#include <QLineEdit>

#include "app/ip_address.h"
#include "tests/app/main_window_fixture.h"

namespace {

using AddressFieldTest = MainWindowTest;

void Type(QLineEdit* field, const QString& text) {
    field->setText(text);
    field->setModified(true);
}

void LeaveField(QLineEdit* field, Qt::FocusReason reason = Qt::TabFocusReason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(field, &out);
}

TEST_F(AddressFieldTest, StartsOnTheDefaultAddress) {
    // What the engineer sees: blanks, not Qt's default '_' placeholders.
    EXPECT_EQ(Window().edIpAddr->displayText(), "127.0  .0  .1  ");
    EXPECT_EQ(Window().DeviceAddress, MakeDeviceAddr(127, 0, 0, 1));
    EXPECT_FALSE(Window().edIpAddr->isModified());
}

TEST_F(AddressFieldTest, LeavingTheFieldStoresAndNormalisesTheAddress) {
    const struct {
        const char* typed;
        DeviceAddr stored;
        const char* shown;
    } cases[] = {
        {"192.168.1.254", MakeDeviceAddr(192, 168, 1, 254), "192.168.1  .254"},
        {"010.001.1.2", MakeDeviceAddr(10, 1, 1, 2), "10 .1  .1  .2  "},
        {"255.255.255.255", MakeDeviceAddr(255, 255, 255, 255), "255.255.255.255"},
        {"127.0.0.1", MakeDeviceAddr(127, 0, 0, 1), "127.0  .0  .1  "},
    };
    for (const auto& c : cases) {
        Type(Window().edIpAddr, c.typed);
        LeaveField(Window().edIpAddr);
        EXPECT_EQ(Window().DeviceAddress, c.stored) << c.typed;
        EXPECT_EQ(Window().edIpAddr->displayText(), c.shown) << c.typed;
        EXPECT_FALSE(Window().edIpAddr->isModified()) << c.typed;
    }
    EXPECT_TRUE(messages_.Shown().empty());
}

// A part above 255, an empty part or one that is not a number is refused, never mended into
// another Device's address: the previous address stays, in the field too, and the message
// names the part.
TEST_F(AddressFieldTest, BadAddressIsRefusedAndThePreviousOneStays) {
    Type(Window().edIpAddr, "10.1.1.1");
    LeaveField(Window().edIpAddr);
    ASSERT_EQ(Window().DeviceAddress, MakeDeviceAddr(10, 1, 1, 1));
    Window().ApplyDeviceIdentity("10.1.1.1", "Hall 3");
    assign_->SetSynced(true);
    const QString stays =
        " Each part of the address is a number from 0 to 255; the Device address stays 10.1.1.1.";
    const struct {
        const char* typed;
        const char* problem;
    } cases[] = {
        {"127.0.0.300", "Address part 4 (300) is above 255."},
        {"192.168.1.256", "Address part 4 (256) is above 255."},
        {"999.0.0.1", "Address part 1 (999) is above 255."},
        {"10.0..5", "Address part 3 is empty."},
        {"", "Address part 1 is empty."},
        {"abc.1.1.1", "Address part 1 is empty."},  // the mask takes no letters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages_.Clear();
        Type(Window().edIpAddr, c.typed);
        LeaveField(Window().edIpAddr);
        EXPECT_EQ(Window().DeviceAddress, MakeDeviceAddr(10, 1, 1, 1));
        EXPECT_EQ(Window().edIpAddr->displayText(), "10 .1  .1  .1  ");
        EXPECT_FALSE(Window().edIpAddr->isModified());
        ASSERT_EQ(messages_.Shown().size(), 1u);
        EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Warning);
        EXPECT_EQ(messages_.Shown()[0].text, c.problem + stays);
        EXPECT_EQ(Window().windowTitle(), "ZAV Test Viewer - v2.9 - Hall 3");
        EXPECT_TRUE(assign_->IsSynced());
    }

    // A digit typed behind an empty place: the group reads "1 2", not a number, not 12.
    messages_.Clear();
    Type(Window().edIpAddr, "1.0.0.1");
    Window().edIpAddr->setCursorPosition(2);
    Window().edIpAddr->insert("2");
    ASSERT_EQ(Window().edIpAddr->displayText(), "1 2.0  .0  .1  ");
    LeaveField(Window().edIpAddr);
    EXPECT_EQ(Window().DeviceAddress, MakeDeviceAddr(10, 1, 1, 1));
    EXPECT_EQ(messages_.LastText(), "Address part 1 (1 2) is not a number." + stays);

    // An assignment file naming a bad address leaves the address alone and says why.
    messages_.Clear();
    EXPECT_EQ(Window().ApplyDeviceIdentity("10.1.1.700", "Hall 3"), 0);
    EXPECT_EQ(Window().DeviceAddress, MakeDeviceAddr(10, 1, 1, 1));
    EXPECT_EQ(messages_.LastText(), "Address part 4 (700) is above 255." + stays);
}

// Enter on a refused address pings nothing: the ping would go to the previous Device.
TEST_F(AddressFieldTest, EnterOnARefusedAddressDoesNotPing) {
    Type(Window().edIpAddr, "192.168.1.300");
    EXPECT_TRUE(Window().edIpAddrKeyPress(Qt::Key_Return));
    EXPECT_TRUE(Link().Requests().empty());
    EXPECT_EQ(Window().DeviceAddress, MakeDeviceAddr(127, 0, 0, 1));
    EXPECT_EQ(messages_.LastText(),
              "Address part 4 (300) is above 255. Each part of the address is a number from 0 to "
              "255; the Device address stays 127.0.0.1.");
}

TEST_F(AddressFieldTest, OnlyAnEditedFieldIsApplied) {
    Window().edIpAddr->setText("10.1.1.1");  // not marked as edited by the engineer
    LeaveField(Window().edIpAddr);
    EXPECT_EQ(Window().DeviceAddress, MakeDeviceAddr(127, 0, 0, 1));
}

// Losing the focus to another window or to a popup is not leaving the field.
TEST_F(AddressFieldTest, WindowDeactivationDoesNotApply) {
    Type(Window().edIpAddr, "10.1.1.1");
    LeaveField(Window().edIpAddr, Qt::ActiveWindowFocusReason);
    LeaveField(Window().edIpAddr, Qt::PopupFocusReason);
    EXPECT_EQ(Window().DeviceAddress, MakeDeviceAddr(127, 0, 0, 1));
    LeaveField(Window().edIpAddr, Qt::MouseFocusReason);
    EXPECT_EQ(Window().DeviceAddress, MakeDeviceAddr(10, 1, 1, 1));
}

TEST_F(AddressFieldTest, NewAddressClearsLocationAndMarksAssignmentsNotSynced) {
    Window().ApplyDeviceIdentity("127.0.0.1", "Hall 3");
    assign_->SetSynced(true);

    // Same address, other spelling: only the field's formatting changes.
    Type(Window().edIpAddr, "127.000.000.001");
    LeaveField(Window().edIpAddr);
    EXPECT_EQ(Window().windowTitle(), "ZAV Test Viewer - v2.9 - Hall 3");
    EXPECT_TRUE(assign_->IsSynced());
    EXPECT_EQ(Window().edIpAddr->displayText(), "127.0  .0  .1  ");

    Type(Window().edIpAddr, "127.0.0.2");
    LeaveField(Window().edIpAddr);
    EXPECT_EQ(Window().windowTitle(), "ZAV Test Viewer - v2.9");
    EXPECT_TRUE(Window().DeviceLocation.isEmpty());
    EXPECT_FALSE(assign_->IsSynced());
}

TEST_F(AddressFieldTest, ApplyDeviceIdentityReportsWhatChanged) {
    const struct {
        const char* address;
        const char* location;
        int changes;
    } steps[] = {
        {"127.0.0.1", "", 0},      {"127.0.0.1", "Hall 3", 2},
        {"10.0.0.9", "Hall 3", 1},  // the location is cleared on the way and set again
        {"10.0.0.8", "Roof", 3},   {"10.0.0.8", "Roof", 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.address) + " / " + step.location);
        EXPECT_EQ(Window().ApplyDeviceIdentity(step.address, step.location), step.changes);
        EXPECT_EQ(Window().DeviceAddress, ParseIpAddress(step.address));
        EXPECT_EQ(Window().DeviceLocation, step.location);
        const QString title = QString("ZAV Test Viewer - v2.9") +
                              (*step.location ? QString(" - ") + step.location : QString());
        EXPECT_EQ(Window().windowTitle(), title);
    }
}

TEST_F(AddressFieldTest, WorksWithoutAnAssignmentWindow) {
    Window().SetAssignmentWindow(nullptr, nullptr);
    Window().SetAddressChangedHandler({});
    Type(Window().edIpAddr, "10.2.3.4");
    LeaveField(Window().edIpAddr);
    EXPECT_EQ(Window().DeviceAddress, MakeDeviceAddr(10, 2, 3, 4));
}

}  // namespace
