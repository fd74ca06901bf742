// The ping from the main window through the real protocol layer over the in-memory transport:
// what goes out, and what the engineer sees for each kind of answer.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/ping_report.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/ping_payload.h"

namespace {

using PingTest = MainWindowTest;

// The box's top-left corner, `left` and `up` pixels from the window's centre.
QPoint PlacedAt(const QWidget& window, int left, int up) {
    // Starts from the centre of frameGeometry, which includes the window frame, then moves left
    // and up by the offsets; an information box is expected at (170, 100) from it and a failure
    // box at (100, 50).
    const QRect frame = window.frameGeometry();
    return {frame.left() + frame.width() / 2 - left, frame.top() + frame.height() / 2 - up};
}

TEST_F(PingTest, SendsThePropertyReadAndWaitsForTheReply) {
    Window().btnPing->click();

    ASSERT_EQ(Link().Requests().size(), 1u);
    const FakeDeviceLink::Request& request = Link().Last();
    EXPECT_EQ(request.code, kPing.code);
    EXPECT_EQ(request.target, kPing.target);
    EXPECT_EQ(request.flags, kFlagReplyExpected);
    EXPECT_TRUE(request.wantsReply);
    EXPECT_EQ(request.address, MakeDeviceAddr(127, 0, 0, 1));
    EXPECT_EQ(request.sourceNode, LocalNodeId);
    EXPECT_EQ(request.param, 0);
    const auto payload = PingRequestPayload();
    EXPECT_EQ(request.payload, std::vector<std::uint8_t>(payload.begin(), payload.end()));
    // Ping stays disabled, and one request stays pending, until the reply or its absence is
    // handled.
    EXPECT_FALSE(Window().btnPing->isEnabled());
    EXPECT_EQ(PendingRequestCount(), 1);

    // Ends the exchange with no reply and waits for the resulting message, so the pending entry is
    // resolved before the test ends.
    Link().NoReply(0);
    ASSERT_TRUE(WaitForMessage());
}

TEST_F(PingTest, ReportShowsIdentityAndLocationReachesTheCaption) {
    Window().btnPing->click();
    const auto reply = PingPayload()
                           .Text(kTagName, "ZAV-1")
                           .Text(kTagLocation, "Hall 3")
                           .Number(kTagUpTime, 16 * 93784, 4)
                           .Bytes();
    // Answers request 0 with status 0; the last argument, 4660, is the node that the report's
    // first line names.
    Link().Reply(0, 0, reply, 0, 4660);
    ASSERT_TRUE(WaitForMessage());

    const MessageRequest& box = messages_.Shown().front();
    EXPECT_EQ(box.kind, MessageKind::Information);
    EXPECT_EQ(box.buttons, kButtonOk);
    // No empty line appears because the reply has no Date/Time entry; the location also fills the
    // caption and DeviceLocation.
    EXPECT_EQ(
        box.text,
        "Device 4660 responded\n\nName: ZAV-1\nLocation: Hall 3\nCPU Up Time: 1d 02h 03m 04s");
    EXPECT_TRUE(box.placed);
    EXPECT_EQ(box.topLeft, PlacedAt(Window(), 170, 100));
    EXPECT_EQ(Window().windowTitle(), "ZAV Test Viewer - v2.9 - Hall 3");
    EXPECT_EQ(Window().DeviceLocation, "Hall 3");
    EXPECT_TRUE(Window().btnPing->isEnabled());
    EXPECT_EQ(Window().focusWidget(), Window().btnPing);
}

TEST_F(PingTest, FailuresAreReportedAndPingIsUsableAgain) {
    const struct {
        const char* name;
        bool answered;
        std::uint8_t status;
        MessageKind kind;
        const char* text;
    } cases[] = {
        {"no answer", false, 0, MessageKind::Error, "Device failed to respond"},
        {"error status", true, 7, MessageKind::Warning, "Device responded with error status 7"},
        {"status 255", true, 255, MessageKind::Warning, "Device responded with error status 255"},
    };
    // Both fakes are cleared each round, so the single request and the single message belong to
    // this case. An unanswered ping gives an error box and a non-zero status a warning, both at
    // (100, 50), with the caption left without a location.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.Clear();
        Link().Clear();
        Window().btnPing->click();
        ASSERT_EQ(Link().Requests().size(), 1u);
        if (c.answered)
            Link().Reply(0, c.status, {});
        else
            Link().NoReply(0);
        ASSERT_TRUE(WaitForMessage());
        ASSERT_EQ(messages_.Shown().size(), 1u);
        const MessageRequest& box = messages_.Shown().front();
        EXPECT_EQ(box.kind, c.kind);
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.buttons, kButtonOk);
        EXPECT_EQ(box.topLeft, PlacedAt(Window(), 100, 50));
        EXPECT_TRUE(Window().btnPing->isEnabled());
        EXPECT_EQ(Window().focusWidget(), Window().btnPing);
        EXPECT_EQ(Window().windowTitle(), "ZAV Test Viewer - v2.9");
    }
}

TEST_F(PingTest, ShortReplyShowsOnlyTheFirstLine) {
    Window().btnPing->click();
    // One byte cannot hold even the two-byte entry count, so only the first line of the report is
    // shown.
    Link().Reply(0, 0, {0x05}, 0, 300);
    ASSERT_TRUE(WaitForMessage());
    EXPECT_EQ(messages_.LastText(), "Device 300 responded\n");
}

TEST_F(PingTest, RefusedSendSaysSoAndKeepsPingEnabled) {
    Link().SetSendsFail(true);
    Window().btnPing->click();
    // The refusal message is checked only after posted events have run; Ping stays enabled because
    // nothing is outstanding.
    ASSERT_TRUE(HandlePostedEvents());
    EXPECT_TRUE(Link().Requests().empty());
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.LastText(), "Ping not sent: the request could not be sent");
    EXPECT_TRUE(Window().btnPing->isEnabled());
}

// With the request table full the reply could reach nobody: the ping is not sent, and "Ping"
// must not stay greyed for the rest of the run.
TEST_F(PingTest, FullRequestTableLeavesPingEnabled) {
    std::vector<std::uint16_t> fillers;
    while (RequestTableFreeCount() > 0) {
        const auto transaction = static_cast<std::uint16_t>(0x7000 + fillers.size());
        ASSERT_EQ(RegisterReplyHandler(MakeDeviceAddr(10, 0, 0, 1), nullptr, transaction), 0);
        fillers.push_back(transaction);
    }

    Window().btnPing->click();
    // The click returns with nothing sent and with Ping already enabled, before any posted event
    // has been handled.
    EXPECT_TRUE(Link().Requests().empty());
    EXPECT_TRUE(Window().btnPing->isEnabled());

    ASSERT_TRUE(HandlePostedEvents());
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.LastText(), "Ping not sent: the request could not be sent");
    // A reply dispatched to each filler frees its slot, leaving the table as the test found it.
    for (std::uint16_t transaction : fillers)
        DispatchReply(MakeDeviceAddr(10, 0, 0, 1), transaction, nullptr);
}

TEST_F(PingTest, EnterAppliesTheAddressAndPingsIt) {
    bool returnReachedField = false;
    QObject::connect(Window().edIpAddr, &QLineEdit::returnPressed,
                     [&] { returnReachedField = true; });
    Window().edIpAddr->setText("192.168.1.30");
    Window().edIpAddr->setModified(true);

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(Window().edIpAddr, &enter);

    // The window takes Enter before QLineEdit can emit returnPressed; the modified text is applied
    // as the address and pinged at once.
    EXPECT_FALSE(returnReachedField);
    EXPECT_EQ(Window().DeviceAddress, MakeDeviceAddr(192, 168, 1, 30));
    ASSERT_EQ(Link().Requests().size(), 1u);
    EXPECT_EQ(Link().Last().address, MakeDeviceAddr(192, 168, 1, 30));

    // While that ping is outstanding, Enter applies a new address but sends nothing more.
    Window().edIpAddr->setText("10.0.0.2");
    Window().edIpAddr->setModified(true);
    QKeyEvent keypadEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, "\r");
    QCoreApplication::sendEvent(Window().edIpAddr, &keypadEnter);
    EXPECT_EQ(Window().DeviceAddress, MakeDeviceAddr(10, 0, 0, 2));
    // Still one request: the first ping is outstanding, so the new address is stored but no second
    // ping goes out.
    EXPECT_EQ(Link().Requests().size(), 1u);

    Link().NoReply(0);
    ASSERT_TRUE(WaitForMessage());
}

TEST_F(PingTest, ReplyAfterTheWindowIsGoneIsReleased) {
    Window().btnPing->click();
    ASSERT_EQ(Link().Requests().size(), 1u);

    // Posted while the window lives, then the window goes before the event is handled.
    Link().Reply(0, 0, PingPayload().Text(kTagName, "N").Bytes());
    // The window is destroyed after the reply has been posted but before it is handled; the frame
    // must still return to the pool and no box may appear.
    window_.reset();
    ASSERT_TRUE(HandlePostedEvents());
    EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
    EXPECT_TRUE(messages_.Shown().empty());
    checkPools_ = false;  // the ping's entry stays pending: no window is left to serve it
}

TEST_F(PingTest, FrameArrivingWithNoWindowIsReleased) {
    Window().btnPing->click();
    // Here the window is gone before the reply arrives at all.
    window_.reset();

    Link().Reply(0, 0, PingPayload().Text(kTagName, "N").Bytes());
    ASSERT_TRUE(HandlePostedEvents());
    EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
    EXPECT_TRUE(messages_.Shown().empty());
    checkPools_ = false;
}

}  // namespace
