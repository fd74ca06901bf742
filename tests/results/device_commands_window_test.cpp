// "Set Time" and "Make Changes Permanent".
#include "tests/results/results_window.h"

namespace {

using DeviceCommands = ResultsWindowTest;
using Bytes = std::vector<std::uint8_t>;

TfrmMain::LocalDateTime FixedClock() { return {2026, 12, 7, 13, 45, 59}; }

TEST_F(DeviceCommands, SetTimeSendsDateAndTimeWordsOfTheLocalClock) {
    window->LocalClock = FixedClock;
    window->btnPing->setEnabled(false);  // does not depend on the ping
    window->btnSetTime->click();
    // The command, then the ping that reads the clock back.
    ASSERT_EQ(link.Requests().size(), 2u);
    const auto& request = link.Requests()[0];
    EXPECT_EQ(request.code, 0x0011);
    EXPECT_EQ(request.target, 0x0000);
    EXPECT_EQ(request.flags, 0);
    EXPECT_EQ(request.payload, (Bytes{0x02, 0x00, 0x35, 0x4C, 0x87, 0x5D, 0x36, 0x4C, 0xBD, 0x6D}));
    EXPECT_EQ(link.Last().code, 0x0010);
    // The Device's clock as it took the time (59 s sent as 58).
    Bytes clock{1, 0, 0x34, 0xCC, 19};
    for (char c : std::string("07/12/2026 13:45:58")) clock.push_back(static_cast<std::uint8_t>(c));
    Reply(clock);
    ASSERT_EQ(messages.Shown().size(), 1u);
    ExpectMessage(messages.Shown()[0], MessageKind::Information, "Device Date/Time Set", 100, 50);
}

TEST_F(DeviceCommands, SetTimeThatCouldNotBeSentIsNotReportedAsSet) {
    window->LocalClock = FixedClock;
    link.SetSendsFail(true);
    window->btnSetTimeClick();
    ASSERT_EQ(messages.Shown().size(), 1u);
    ExpectMessage(messages.Shown()[0], MessageKind::Warning,
                  "Device Date/Time not set: the request could not be sent", 100, 50);
}

TEST_F(DeviceCommands, MakePermanentAsksFirstAndNoSendsNothing) {
    messages.QueueAnswer(kButtonNo);
    window->mmMakeChangesPermanent->trigger();
    ASSERT_EQ(messages.Shown().size(), 1u);
    ExpectMessage(messages.Shown()[0], MessageKind::Confirmation,
                  "Make Changes to Frame Permanent?", 124, 60);
    EXPECT_EQ(messages.Shown()[0].buttons, kButtonYes | kButtonNo);
    EXPECT_TRUE(link.Requests().empty());
}

TEST_F(DeviceCommands, MakePermanentRepliesAreReported) {
    struct Case {
        const char* name;
        void (*answer)(ResultsWindowTest&);
        MessageKind kind;
        QString text;
        int left;
    };
    const Case cases[] = {
        {"done", [](ResultsWindowTest& t) { t.Reply({}); }, MessageKind::Information,
         "Make Permanent Completed OK!", 100},
        {"error status", [](ResultsWindowTest& t) { t.ReplyStatus(2); }, MessageKind::Warning,
         "Device responded with error status 2", 115},
        {"no answer", [](ResultsWindowTest& t) { t.NoReply(); }, MessageKind::Error,
         "Device failed to respond", 110},
    };
    window->btnPing->setEnabled(false);  // does not depend on the ping
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        messages.QueueAnswer(kButtonYes);
        window->mmMakeChangesPermanentClick();
        const auto& request = link.Last();
        EXPECT_EQ(request.code, 0x0807);
        EXPECT_EQ(request.target, 0x0000);
        EXPECT_EQ(request.flags, 2);
        EXPECT_EQ(request.payload, (Bytes{0xA5, 0x5A}));
        c.answer(*this);
        ASSERT_EQ(messages.Shown().size(), 2u);
        ExpectMessage(messages.Shown()[1], c.kind, c.text, c.left, 50);
    }
}

// Its answer could reach nobody, so the command does not go out at all.
TEST_F(DeviceCommands, MakePermanentIsNotSentWithTheRequestTableFull) {
    std::vector<std::uint16_t> fillers;
    while (RequestTableFreeCount() > 0) {
        fillers.push_back(static_cast<std::uint16_t>(0x7000 + fillers.size()));
        ASSERT_EQ(RegisterReplyHandler(window->DeviceAddress, nullptr, fillers.back()), 0);
    }
    messages.QueueAnswer(kButtonYes);
    window->mmMakeChangesPermanentClick();
    EXPECT_TRUE(link.Requests().empty());
    ASSERT_EQ(messages.Shown().size(), 2u);  // the question, then why nothing happened
    ExpectMessage(messages.Shown()[1], MessageKind::Warning,
                  "Make Changes Permanent not sent: the request could not be sent", 100, 50);
    for (std::uint16_t transaction : fillers)
        DispatchReply(window->DeviceAddress, transaction, nullptr);
}

// A window closed while its request is out: the late answer touches nothing of it, and the
// request's entry is free again.
TEST_F(DeviceCommands, AnswerAfterTheWindowIsGoneDoesNothing) {
    messages.QueueAnswer(kButtonYes);
    window->mmMakeChangesPermanentClick();
    messages.QueueAnswer(kButtonYes);
    window->mmMakeChangesPermanentClick();
    ASSERT_EQ(link.Requests().size(), 2u);
    window.reset();
    link.Reply(0, 0, {});
    link.NoReply(1);
    EXPECT_EQ(messages.Shown().size(), 2u);  // the two questions only
    EXPECT_EQ(RequestTableFreeCount(), kRequestTableSize);
}

}  // namespace
