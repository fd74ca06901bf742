// The console's own window pings a simulated Device over the real UDP transport.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "tests/e2e/console_with_device.h"

namespace {

// Each test gets a fresh fixture and so a fresh ScriptedMessages, which is why the first box shown
// is taken as the one the ping produced.
class PingEndToEnd : public ConsoleWithDevice {
protected:
    // Clicks Ping and waits (bounded) for the box that ends it.
    const MessageRequest* Ping(int timeoutMs) {
        main_->btnPing->click();
        EXPECT_FALSE(main_->btnPing->isEnabled()) << "the ping was not sent";
        // Returns nullptr rather than asserting, so each caller can fail with the simulator's
        // output attached; on success the button must be enabled again once the box is up.
        if (!WaitUntil([&] { return !messages_.Shown().empty(); }, timeoutMs)) return nullptr;
        EXPECT_TRUE(main_->btnPing->isEnabled());
        return &messages_.Shown().front();
    }
};

TEST_F(PingEndToEnd, ReportShowsTheDevicesIdentity) {
    ASSERT_NO_FATAL_FAILURE(
        Start("127.0.0.30", {"--node-id", "4660", "--name", "SIM-30", "--class", "ZAV Frame",
                             "--description", "Test rack", "--location", "Bay 30"}));
    const MessageRequest* box = Ping(5000);
    // sim_ is tested before use because the fixture may not have started a simulator.
    ASSERT_NE(box, nullptr) << (sim_ ? sim_->Output() : "");
    EXPECT_EQ(box->kind, MessageKind::Information);
    const QString text = box->text;
    // 4660 is the value given to the simulator with --node-id, read back from its reply.
    EXPECT_TRUE(text.startsWith("Device 4660 responded\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nName: SIM-30")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nClass: ZAV Frame")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nDescription: Test rack")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nLocation: Bay 30")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n\nDate/Time: ")) << text.toStdString();
    // Only the uptime's shape is checked, for example "0d 00h 00m 05s": days unpadded, then
    // two-digit hours, minutes and seconds.
    EXPECT_TRUE(text.contains(QRegularExpression("\nCPU Up Time: \\d+d \\d\\dh \\d\\dm \\d\\ds")))
        << text.toStdString();
    // The --location value "Bay 30" from the reply is appended to the title.
    EXPECT_EQ(main_->windowTitle(), "ZAV Test Viewer - v2.9 - Bay 30");
}

TEST_F(PingEndToEnd, ErrorStatusIsReported) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.31", {"--error", "0x0010=7"}));
    const MessageRequest* box = Ping(5000);
    ASSERT_NE(box, nullptr) << (sim_ ? sim_->Output() : "");
    // Status 7 is the one given to the simulator in --error, carried unchanged into the warning
    // text.
    EXPECT_EQ(box->kind, MessageKind::Warning);
    EXPECT_EQ(box->text, "Device responded with error status 7");
}

// Nothing listens at the address: the transport's time-out ends the ping.
TEST_F(PingEndToEnd, SilentAddressFailsAfterTheTimeOut) {
    ASSERT_NO_FATAL_FAILURE(StartWithNoDevice("127.0.0.32"));
    QElapsedTimer clock;
    clock.start();
    // Waits for the transport's reply time-out plus three seconds of slack; the 100 ms margin
    // below allows for timer granularity.
    const MessageRequest* box = Ping(kReplyTimeoutMs + 3000);
    ASSERT_NE(box, nullptr);
    EXPECT_GE(clock.elapsed(), kReplyTimeoutMs - 100);
    EXPECT_EQ(box->kind, MessageKind::Error);
    EXPECT_EQ(box->text, "Device failed to respond");
    // With no reply there is no location, so the title keeps its bare form.
    EXPECT_EQ(main_->windowTitle(), "ZAV Test Viewer - v2.9");
}

// "Set Time" against the simulated Device: the clock read back confirms it, or says it did not
// take the time when the Device ignores the command.
TfrmMain::LocalDateTime FarClock() { return {2031, 5, 17, 8, 30, 11}; }

TEST_F(PingEndToEnd, SetTimeIsConfirmedByTheClockReadBack) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.33"));
    // A fixed clock far from the real time, so a read-back can only match if the Device actually
    // took the time sent.
    main_->LocalClock = FarClock;
    main_->btnSetTime->click();
    ASSERT_TRUE(WaitUntil([&] { return !messages_.Shown().empty(); }, 5000))
        << (sim_ ? sim_->Output() : "");
    EXPECT_EQ(messages_.Shown().front().kind, MessageKind::Information);
    EXPECT_EQ(messages_.Shown().front().text, "Device Date/Time Set");
    EXPECT_TRUE(main_->btnSetTime->isEnabled());
}

TEST_F(PingEndToEnd, SetTimeTheDeviceIgnoredIsNotConfirmed) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.34", {"--error", "0x0011=2"}));
    main_->LocalClock = FarClock;
    main_->btnSetTime->click();
    ASSERT_TRUE(WaitUntil([&] { return !messages_.Shown().empty(); }, 5000))
        << (sim_ ? sim_->Output() : "");
    const MessageRequest& box = messages_.Shown().front();
    EXPECT_EQ(box.kind, MessageKind::Warning);
    EXPECT_TRUE(box.text.startsWith("Device Date/Time not confirmed: the Device's clock reads "))
        << box.text.toStdString();
    // Only the text around the clock reading is checked, because the reading itself varies from
    // run to run.
    EXPECT_TRUE(box.text.endsWith(" the time sent.")) << box.text.toStdString();
}

}  // namespace
