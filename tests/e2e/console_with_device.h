// The console's windows against zav-device-sim over the real UDP transport: the common set-up and
// teardown of the end-to-end suites. Each suite derives its fixture from ConsoleWithDevice and
// keeps its own addresses, simulator options, helpers and assertions.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Zavtestviewerform.h"
#include "assign/Zavassignform.h"
#include "protocol/device_protocol.h"
#include "protocol/transport_binding.h"
#include "schedules/Zavscheduleform.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/sim_process.h"
#include "tests/support/wait.h"
#include "tests/support/wire_windows.h"

class ConsoleWithDevice : public ::testing::Test {
protected:
    // The schedule editor is created only for the suites that use it; the main window and the
    // assignment window always exist, as the main window reaches the assignment table.
    enum class Windows { MainAndAssign, WithScheduleEditor };

    explicit ConsoleWithDevice(Windows windows = Windows::MainAndAssign) : windows_(windows) {}

    // Starts the simulator on `address` with a port of its own choosing, then the console's
    // windows pointed at it. Call it wrapped in ASSERT_NO_FATAL_FAILURE: on failure the windows
    // may not exist.
    void Start(const std::string& address, std::vector<std::string> simOptions = {}) {
        ASSERT_TRUE(IsTestAddress(address)) << address;
        simOptions.insert(simOptions.begin(), {"--address", address, "--port", "0"});
        sim_ = std::make_unique<SimProcess>(simOptions);
        ASSERT_TRUE(sim_->Start()) << sim_->Output();
        // Read by the transport when it opens, on the main window's first showing.
        setenv("KVRNET_DEVICE_PORT", std::to_string(sim_->Port()).c_str(), 1);
        OpenConsole(address);
    }

    // The console pointed at `address` where nothing answers, on the Device's usual port.
    void StartWithNoDevice(const std::string& address) {
        ASSERT_TRUE(IsTestAddress(address)) << address;
        unsetenv("KVRNET_DEVICE_PORT");
        OpenConsole(address);
    }

    void TearDown() override {
        // The transport stops before the windows go, so no completion runs into them.
        CloseDeviceLink();
        schedules_.reset();
        assign_.reset();
        main_.reset();
        if (sim_) sim_->Stop();
        unsetenv("KVRNET_DEVICE_PORT");
    }

    // The report in the results box, line by line (without its "Results read at" line).
    QStringList Memo() const { return main_->ReportText().split('\n'); }

    // "Test" and the queued-serial box that answers it.
    void QueueTest() {
        const std::size_t before = messages_.Shown().size();
        main_->btnTestEnter();
        main_->btnTest->click();
        ASSERT_TRUE(WaitUntil([&] { return messages_.Shown().size() > before; }, 5000))
            << sim_->Output();
        EXPECT_TRUE(messages_.LastText().startsWith("Device queued test serial number "))
            << messages_.LastText().toStdString();
        EXPECT_TRUE(main_->btnTest->isEnabled());
    }

    // "Get Results" and the whole result set, all pages.
    void GetResults() {
        main_->btnTestResults->click();
        ASSERT_FALSE(main_->btnTestResults->isEnabled()) << "the request was not sent";
        ASSERT_TRUE(WaitUntil([&] { return main_->btnTestResults->isEnabled(); }, 8000))
            << sim_->Output();
    }

    // Reads results until the Device reports no test in progress (bounded).
    void GetFinishedResults(int timeoutMs = 8000) {
        QElapsedTimer clock;
        clock.start();
        do {
            GetResults();
            if (main_->lblTestActive->isHidden()) return;
            PumpEvents(200);
        } while (clock.elapsed() < timeoutMs);
        FAIL() << "the Device kept reporting a test in progress";
    }

    // Declared first, so it is installed before the windows exist and outlives them.
    ScriptedMessages messages_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<TfrmMain> main_;
    std::unique_ptr<TfrmZavAssign> assign_;
    std::unique_ptr<TfrmSchedules> schedules_;  // only WithScheduleEditor

private:
    // A loopback address of the tests' own; 127.0.0.1 is left to the console's everyday use.
    static bool IsTestAddress(const std::string& address) {
        return address.rfind("127.0.0.", 0) == 0 && address != "127.0.0.1";
    }

    void OpenConsole(const std::string& address) {
        // A fresh link on the UDP transport, whatever an earlier test left behind.
        CloseDeviceLink();
        SetTransportBackend(nullptr);
        main_ = std::make_unique<TfrmMain>();
        assign_ = std::make_unique<TfrmZavAssign>();
        if (windows_ == Windows::WithScheduleEditor) schedules_ = std::make_unique<TfrmSchedules>();
        WireWindows(*main_, assign_.get(), schedules_.get());
        main_->show();
        ASSERT_GE(DeviceLinkHandle(), 0);
        main_->ApplyDeviceIdentity(QString::fromStdString(address), QString());
    }

    Windows windows_;
};
