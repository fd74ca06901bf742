// The console's own window pings a simulated Device over the real UDP transport.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdlib>
#include <memory>

#include "app/Zavtestviewerform.h"
#include "assign/Zavassignform.h"
#include "protocol/transport_binding.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/sim_process.h"
#include "tests/support/wait.h"

namespace {

class PingEndToEnd : public ::testing::Test {
protected:
    // Starts the simulator (when given options) on `address` with a port of its own choosing,
    // then the console's window, whose transport opens on first showing and sends to that port.
    void Start(const std::string& address, std::vector<std::string> simOptions) {
        if (!simOptions.empty()) {
            simOptions.insert(simOptions.begin(), {"--address", address, "--port", "0"});
            sim_ = std::make_unique<SimProcess>(simOptions);
            ASSERT_TRUE(sim_->Start()) << sim_->Output();
            setenv("KVRNET_DEVICE_PORT", std::to_string(sim_->Port()).c_str(), 1);
        } else {
            unsetenv("KVRNET_DEVICE_PORT");
        }
        CloseDeviceLink();
        SetTransportBackend(nullptr);
        window_ = std::make_unique<TfrmMain>();
        frmMain = window_.get();
        assign_ = std::make_unique<TfrmZavAssign>();
        frmZavAssign = assign_.get();
        window_->show();
        ASSERT_GE(DeviceLinkHandle(), 0);
        window_->ApplyDeviceIdentity(QString::fromStdString(address), QString());
    }

    void TearDown() override {
        // The transport stops before the window goes, so no completion runs into it.
        CloseDeviceLink();
        frmZavAssign = nullptr;
        assign_.reset();
        frmMain = nullptr;
        window_.reset();
        if (sim_) sim_->Stop();
        unsetenv("KVRNET_DEVICE_PORT");
    }

    // Clicks Ping and waits (bounded) for the box that ends it.
    const MessageRequest* Ping(int timeoutMs) {
        window_->btnPing->click();
        EXPECT_FALSE(window_->btnPing->isEnabled()) << "the ping was not sent";
        if (!WaitUntil([&] { return !messages_.Shown().empty(); }, timeoutMs)) return nullptr;
        EXPECT_TRUE(window_->btnPing->isEnabled());
        return &messages_.Shown().front();
    }

    ScriptedMessages messages_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<TfrmMain> window_;
    std::unique_ptr<TfrmZavAssign> assign_;
};

TEST_F(PingEndToEnd, ReportShowsTheDevicesIdentity) {
    Start("127.0.0.30", {"--node-id", "4660", "--name", "SIM-30", "--class", "ZAV Frame",
                         "--description", "Test rack", "--location", "Bay 30"});
    const MessageRequest* box = Ping(5000);
    ASSERT_NE(box, nullptr) << (sim_ ? sim_->Output() : "");
    EXPECT_EQ(box->kind, MessageKind::Information);
    const QString text = box->text;
    EXPECT_TRUE(text.startsWith("Device 4660 responded\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nName: SIM-30")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nClass: ZAV Frame")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nDescription: Test rack")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nLocation: Bay 30")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n\nDate/Time: ")) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("\nCPU Up Time: \\d+d \\d\\dh \\d\\dm \\d\\ds")))
        << text.toStdString();
    EXPECT_EQ(window_->windowTitle(), "ZAV Test Viewer - v2.9 - Bay 30");
}

TEST_F(PingEndToEnd, ErrorStatusIsReported) {
    Start("127.0.0.31", {"--error", "0x0010=7"});
    const MessageRequest* box = Ping(5000);
    ASSERT_NE(box, nullptr) << (sim_ ? sim_->Output() : "");
    EXPECT_EQ(box->kind, MessageKind::Warning);
    EXPECT_EQ(box->text, "Device responded with error status 7");
}

// Nothing listens at the address: the transport's time-out ends the ping.
TEST_F(PingEndToEnd, SilentAddressFailsAfterTheTimeOut) {
    Start("127.0.0.32", {});
    QElapsedTimer clock;
    clock.start();
    const MessageRequest* box = Ping(kReplyTimeoutMs + 3000);
    ASSERT_NE(box, nullptr);
    EXPECT_GE(clock.elapsed(), kReplyTimeoutMs - 100);
    EXPECT_EQ(box->kind, MessageKind::Error);
    EXPECT_EQ(box->text, "Device failed to respond");
    EXPECT_EQ(window_->windowTitle(), "ZAV Test Viewer - v2.9");
}

}  // namespace
