// "Test" and "Set" on the main window: what goes to the Device and what the engineer is told.
#include "tests/results/results_window.h"

namespace {

using ManualTests = ResultsWindowTest;
using Bytes = std::vector<std::uint8_t>;

TEST_F(ManualTests, TestOnAllChannelsAndItsQueuedSerial) {
    // Giving Test the focus first makes the click send a Test request.
    window->btnTestEnter();
    window->btnTest->click();
    ASSERT_EQ(link.Requests().size(), 1u);
    const auto& request = link.Last();
    EXPECT_EQ(request.code, 0x0C01);
    EXPECT_EQ(request.target, 0xFFDD);
    EXPECT_EQ(request.flags, 2);
    EXPECT_EQ(request.address, window->DeviceAddress);
    EXPECT_EQ(request.payload, (Bytes{0x00, 0x01, 0x08, 0x00}));
    // A Test click greys out Test only, while Set stays usable.
    EXPECT_FALSE(window->btnTest->isEnabled());
    EXPECT_TRUE(window->btnSet->isEnabled());

    // The serial is little-endian: 42 + 1 × 256 = 298.
    Reply({42, 1});  // serial 298
    ASSERT_EQ(messages.Shown().size(), 1u);
    ExpectMessage(messages.Shown()[0], MessageKind::Information,
                  "Device queued test serial number 298", 100, 50);
    EXPECT_TRUE(window->btnTest->isEnabled());
}

TEST_F(ManualTests, QueueReplyFailuresAndShortPayload) {
    struct Case {
        const char* name;
        void (*answer)(ResultsWindowTest&);
        MessageKind kind;
        QString text;
    };
    // A payload shorter than two bytes still counts as an answer and reports serial 0 instead of
    // failing.
    const Case cases[] = {
        {"no answer", [](ResultsWindowTest& t) { t.NoReply(); }, MessageKind::Error,
         "Device failed to respond"},
        {"error status", [](ResultsWindowTest& t) { t.ReplyStatus(3); }, MessageKind::Warning,
         "Device responded with error status 3"},
        {"empty payload", [](ResultsWindowTest& t) { t.Reply({}); }, MessageKind::Information,
         "Device queued test serial number 0"},
        {"one byte", [](ResultsWindowTest& t) { t.Reply({7}); }, MessageKind::Information,
         "Device queued test serial number 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        window->btnTestClick();
        // Each case first confirms that Test is greyed out, then that the answer enables it again.
        ASSERT_FALSE(window->btnTest->isEnabled());
        c.answer(*this);
        ASSERT_EQ(messages.Shown().size(), 1u);
        ExpectMessage(messages.Shown()[0], c.kind, c.text, 100, 50);
        EXPECT_TRUE(window->btnTest->isEnabled());
    }
}

TEST_F(ManualTests, SetFromFocusIgnoresTestNotSetAndGreysOnlyTest) {
    window->cbxReadNotSet->setChecked(true);
    window->btnSetEnter();
    window->btnSet->click();
    EXPECT_EQ(link.Last().payload, (Bytes{0x00, 0x11, 0x08, 0x00}));
    EXPECT_FALSE(window->btnTest->isEnabled());
    EXPECT_TRUE(window->btnSet->isEnabled());
    // Answering re-enables Test before the next click.
    Reply({1, 0});
    window->btnTestEnter();
    window->btnTestClick();
    EXPECT_EQ(link.Last().payload, (Bytes{0x10, 0x01, 0x08, 0x00}));
}

TEST_F(ManualTests, ChannelFilterChoosesTheCommandAndEnablesBranches) {
    EXPECT_FALSE(window->cbxBranch->isEnabled());
    // A branch is chosen while the box is disabled; with the channel on "All" it is neither sent
    // nor lost.
    window->cbxBranch->setCurrentIndex(12);
    window->btnTestClick();
    EXPECT_EQ(link.Last().code, 0x0C01);  // the branch is not sent on "All"
    EXPECT_EQ(link.Last().payload.size(), 4u);
    Reply({1, 0});

    window->cbxChan->setCurrentIndex(16);  // "8B (16)"
    // The handler is called directly after the index changes, and it enables the branch box.
    window->cbxChanSelect();
    EXPECT_TRUE(window->cbxBranch->isEnabled());
    EXPECT_EQ(window->cbxBranch->currentIndex(), 12);  // selection kept
    window->cbxBranch->setCurrentIndex(29);
    EXPECT_EQ(window->cbxBranch->currentText(), "29");
    window->btnTestClick();
    EXPECT_EQ(link.Last().code, 0x0C02);
    // A single channel switches to 0x0C02, which carries four more bytes ending in branch 29.
    EXPECT_EQ(link.Last().payload, (Bytes{0x00, 0x01, 0x08, 0x00, 158, 0, 29, 0}));
    Reply({1, 0});

    window->cbxChan->setCurrentIndex(0);
    window->cbxChanSelect();
    EXPECT_FALSE(window->cbxBranch->isEnabled());
}

TEST_F(ManualTests, UnsentRequestOnlySaysSo) {
    link.SetSendsFail(true);
    window->btnTestClick();
    // A failed send records no request and leaves Test enabled, so it can be clicked again.
    EXPECT_TRUE(link.Requests().empty());
    EXPECT_TRUE(window->btnTest->isEnabled());
    ASSERT_EQ(messages.Shown().size(), 1u);
    ExpectMessage(messages.Shown()[0], MessageKind::Warning,
                  "Test not sent: the request could not be sent", 100, 50);
}

}  // namespace
