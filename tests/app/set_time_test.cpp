// "Set Time" is confirmed by reading the Device's clock back with a ping: "Device Date/Time Set"
// only when the clock is within 3 s of the time sent, a warning otherwise.
#include <QPushButton>
#include <string>

#include "tests/app/main_window_fixture.h"
#include "tests/app/ping_payload.h"

namespace {

using SetTimeTest = MainWindowTest;

// Replaces the window's clock so that the time sent is known; each difference expected below is
// measured from that sent time.
TfrmMain::LocalDateTime FixedClock() { return {2026, 12, 7, 13, 45, 59}; }  // sent as 13:45:58

// The prefix of every warning in the table; the Information cases carry no prefix.
constexpr const char* kNotConfirmed = "Device Date/Time not confirmed: ";

TEST_F(SetTimeTest, ClockReadBackDecidesWhatTheEngineerIsTold) {
    Window().LocalClock = FixedClock;
    // Each case answers the read-back, request index 1, in its own way and names the box kind and
    // the full text expected.
    struct Case {
        const char* name;
        void (*answer)(FakeDeviceLink& link, std::size_t index);
        MessageKind kind;
        std::string text;
    };
    // 13:46:01 is 3 s from 13:45:58 and still counts as set, 13:46:08 is 10 s ahead and gives a
    // warning, and 06/12 is one day, 86400 s, behind. The year-first 2026-12-07 13:46:00 is 2 s
    // off and is accepted.
    const Case cases[] = {
        {"clock as sent",
         [](FakeDeviceLink& l, std::size_t i) {
             l.Reply(i, 0, PingPayload().Text(kTagDateTime, "07/12/2026 13:45:58").Bytes());
         },
         MessageKind::Information, "Device Date/Time Set"},
        {"clock 3 s on, among other properties",
         [](FakeDeviceLink& l, std::size_t i) {
             l.Reply(i, 0,
                     PingPayload()
                         .Text(kTagName, "ZAV-1")
                         .Text(kTagDateTime, "07/12/2026 13:46:01")
                         .Number(kTagUpTime, 16, 4)
                         .Bytes());
         },
         MessageKind::Information, "Device Date/Time Set"},
        {"clock 10 s ahead",
         [](FakeDeviceLink& l, std::size_t i) {
             l.Reply(i, 0, PingPayload().Text(kTagDateTime, "07/12/2026 13:46:08").Bytes());
         },
         MessageKind::Warning,
         std::string(kNotConfirmed) +
             "the Device's clock reads 07/12/2026 13:46:08, 10 s ahead of the time sent."},
        {"clock a day behind",
         [](FakeDeviceLink& l, std::size_t i) {
             l.Reply(i, 0, PingPayload().Text(kTagDateTime, "06/12/2026 13:45:58").Bytes());
         },
         MessageKind::Warning,
         std::string(kNotConfirmed) +
             "the Device's clock reads 06/12/2026 13:45:58, 86400 s behind the time sent."},
        {"no clock in the reply",
         [](FakeDeviceLink& l, std::size_t i) {
             l.Reply(i, 0, PingPayload().Text(kTagName, "ZAV-1").Bytes());
         },
         MessageKind::Warning, std::string(kNotConfirmed) + "the Device did not report its clock."},
        {"clock text not understood",
         [](FakeDeviceLink& l, std::size_t i) {
             l.Reply(i, 0, PingPayload().Text(kTagDateTime, "Mon Dec 7 13:45:58").Bytes());
         },
         MessageKind::Warning,
         std::string(kNotConfirmed) +
             "the Device reported its clock as \"Mon Dec 7 13:45:58\", which is not a date and "
             "time."},
        // Devices write their clock in their own numeric form; the order of day and month is
        // told by the time that was sent.
        {"clock month first",
         [](FakeDeviceLink& l, std::size_t i) {
             l.Reply(i, 0, PingPayload().Text(kTagDateTime, "12/07/2026 13:45:58").Bytes());
         },
         MessageKind::Information, "Device Date/Time Set"},
        {"clock year first",
         [](FakeDeviceLink& l, std::size_t i) {
             l.Reply(i, 0, PingPayload().Text(kTagDateTime, "2026-12-07 13:46:00").Bytes());
         },
         MessageKind::Information, "Device Date/Time Set"},
        {"no reply", [](FakeDeviceLink& l, std::size_t i) { l.NoReply(i); }, MessageKind::Warning,
         std::string(kNotConfirmed) + "the Device did not answer when its clock was read back."},
        {"error status", [](FakeDeviceLink& l, std::size_t i) { l.Reply(i, 4, {}); },
         MessageKind::Warning,
         std::string(kNotConfirmed) +
             "Device responded with error status 4 when its clock was read back."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fakes are cleared each round, so the two requests and the one message belong to
        // this case alone.
        Link().Clear();
        messages_.Clear();
        Window().btnSetTime->click();
        // Set Time sends two requests: the time itself, which wants no reply, then a read-back to
        // the window's current address.
        ASSERT_EQ(Link().Requests().size(), 2u);
        EXPECT_EQ(Link().Requests()[0].code, 0x0011);
        EXPECT_FALSE(Link().Requests()[0].wantsReply);
        const FakeDeviceLink::Request& readBack = Link().Requests()[1];
        EXPECT_EQ(readBack.code, 0x0010);
        EXPECT_EQ(readBack.address, Window().DeviceAddress);
        // Nothing said, and no second Set Time, until the clock has been read.
        EXPECT_TRUE(messages_.Shown().empty());
        EXPECT_FALSE(Window().btnSetTime->isEnabled());
        // Only the read-back at index 1 is answered; the time request needs no answer.
        c.answer(Link(), 1);
        ASSERT_TRUE(WaitForMessage());
        ASSERT_EQ(messages_.Shown().size(), 1u);
        EXPECT_EQ(messages_.Shown()[0].kind, c.kind);
        EXPECT_EQ(messages_.Shown()[0].text.toStdString(), c.text);
        // Whatever the outcome, Set Time is usable again once the message is shown.
        EXPECT_TRUE(Window().btnSetTime->isEnabled());
    }
}

// The read-back is not the engineer's ping: the caption keeps its location.
TEST_F(SetTimeTest, ReadBackLeavesTheCaptionAlone) {
    Window().LocalClock = FixedClock;
    Window().btnSetTime->click();
    // The reply to the read-back carries a location that must not reach the caption, so the title
    // stays the plain one.
    Link().Reply(1, 0,
                 PingPayload()
                     .Text(kTagLocation, "Elsewhere")
                     .Text(kTagDateTime, "07/12/2026 13:45:58")
                     .Bytes());
    ASSERT_TRUE(WaitForMessage());
    EXPECT_EQ(Window().windowTitle(), "ZAV Test Viewer - v2.9");
}

TEST_F(SetTimeTest, ReadBackThatCannotBeSentIsNotReportedAsSet) {
    Window().LocalClock = FixedClock;
    std::vector<std::uint16_t> fillers;  // the table full: the ping's answer could reach nobody
    // Fills the table at the window's own address with transactions from 0x7000 upward.
    while (RequestTableFreeCount() > 0) {
        fillers.push_back(static_cast<std::uint16_t>(0x7000 + fillers.size()));
        ASSERT_EQ(RegisterReplyHandler(Window().DeviceAddress, nullptr, fillers.back()), 0);
    }
    // The click handler is called directly; the time still goes out, and the warning is already
    // there when the call returns, with no event processing.
    Window().btnSetTimeClick();
    ASSERT_EQ(Link().Requests().size(), 1u);  // the time went out, the read-back did not
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages_.LastText(),
              "Device Date/Time not confirmed: the read-back could not be sent.");
    // Set Time is enabled again because no read-back is waiting.
    EXPECT_TRUE(Window().btnSetTime->isEnabled());
    // A reply with no data dispatched to each filler frees its slot, leaving the table as the test
    // found it.
    for (std::uint16_t transaction : fillers)
        DispatchReply(Window().DeviceAddress, transaction, nullptr);
}

}  // namespace
