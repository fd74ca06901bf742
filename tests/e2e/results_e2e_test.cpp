// The console's tests-and-results side against a simulated Device over the real UDP transport:
// tests, the results report with its pages, a test in progress, reset, and timer-driven reads.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "app/Zavtestviewerform.h"
#include "assign/Zavassignform.h"
#include "protocol/transport_binding.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/sim_process.h"
#include "tests/support/wait.h"

namespace {

// One report line: item, delta, channel, branch, set level, reading, unfiltered word and count,
// filtered word and count (statistics columns, when present, follow).
const QRegularExpression kRecordLine(
    "^ {0,3}(\\d+) +-?\\d+\\.\\d\\d +(\\d+) +(\\d+)  (  NO SET| *-?\\d+\\.\\d\\d)"
    "(  UNKNWN| *-?\\d+\\.\\d\\d)  (.{6}) *(\\d+)  (.{6}) *(\\d+)");

struct ReportRecord {
    int item = 0, channel = 0, branch = 0;
    QString setLevel, reading, word;
    int faults = 0;
};

class ResultsEndToEnd : public ::testing::Test {
protected:
    void Start(const std::string& address, std::vector<std::string> simOptions) {
        simOptions.insert(simOptions.begin(), {"--address", address, "--port", "0"});
        sim_ = std::make_unique<SimProcess>(simOptions);
        ASSERT_TRUE(sim_->Start()) << sim_->Output();
        setenv("KVRNET_DEVICE_PORT", std::to_string(sim_->Port()).c_str(), 1);
        CloseDeviceLink();
        SetTransportBackend(nullptr);
        window_ = std::make_unique<TfrmMain>();
        frmMain = window_.get();
        assign_ = std::make_unique<TfrmZavAssign>();
        frmZavAssign = assign_.get();
        window_->show();
        ASSERT_GE(DeviceLinkHandle(), 0);
        window_->ApplyDeviceIdentity(QString::fromStdString(address), QString());
        window_->tmrUpdate->setInterval(3600 * 1000);  // ticks are driven by the tests
    }

    void TearDown() override {
        CloseDeviceLink();  // before the window goes, so no completion runs into it
        frmZavAssign = nullptr;
        assign_.reset();
        frmMain = nullptr;
        window_.reset();
        if (sim_) sim_->Stop();
        unsetenv("KVRNET_DEVICE_PORT");
    }

    // "Test" and the queued-serial box that answers it.
    void QueueTest() {
        const std::size_t before = messages_.Shown().size();
        window_->btnTestEnter();
        window_->btnTest->click();
        ASSERT_TRUE(WaitUntil([&] { return messages_.Shown().size() > before; }, 5000))
            << sim_->Output();
        EXPECT_TRUE(messages_.LastText().startsWith("Device queued test serial number "))
            << messages_.LastText().toStdString();
        EXPECT_TRUE(window_->btnTest->isEnabled());
    }

    // "Get Results" and the whole result set, all pages.
    void GetResults() {
        window_->btnTestResults->click();
        ASSERT_FALSE(window_->btnTestResults->isEnabled()) << "the request was not sent";
        ASSERT_TRUE(WaitUntil([&] { return window_->btnTestResults->isEnabled(); }, 8000))
            << sim_->Output();
    }

    // Reads results until the Device reports no test in progress (bounded).
    void GetFinishedResults(int timeoutMs = 8000) {
        QElapsedTimer clock;
        clock.start();
        do {
            GetResults();
            if (window_->lblTestActive->isHidden()) return;
            PumpEvents(200);
        } while (clock.elapsed() < timeoutMs);
        FAIL() << "the Device kept reporting a test in progress";
    }

    QStringList Memo() const { return window_->mmoResults->toPlainText().split('\n'); }

    std::vector<ReportRecord> Records() const {
        std::vector<ReportRecord> records;
        for (const QString& line : Memo().mid(4)) {
            const auto match = kRecordLine.match(line);
            EXPECT_TRUE(match.hasMatch()) << line.toStdString();
            if (!match.hasMatch()) continue;
            records.push_back({match.captured(1).toInt(), match.captured(2).toInt(),
                               match.captured(3).toInt(), match.captured(4).trimmed(),
                               match.captured(5).trimmed(), match.captured(6),
                               match.captured(7).toInt()});
        }
        return records;
    }

    ScriptedMessages messages_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<TfrmMain> window_;
    std::unique_ptr<TfrmZavAssign> assign_;
};

TEST_F(ResultsEndToEnd, TestThenReportListsEveryUnitOverSeveralPages) {
    // 12 units of the default table: channel 1 branches 1-8, channel 2 branches 1-4; five
    // records per reply, so the report takes three pages.
    Start("127.0.0.40", {"--units", "12", "--unset", "0", "--test-seconds", "0.2",
                         "--max-records", "5"});
    QueueTest();
    EXPECT_EQ(messages_.LastText(), "Device queued test serial number 1");
    GetFinishedResults();
    const QStringList memo = Memo();
    ASSERT_GE(memo.size(), 4);
    EXPECT_TRUE(memo[0].startsWith("Serial Number: 1, Tests Ran 1, Last at "))
        << memo[0].toStdString();
    EXPECT_EQ(memo[1], "");
    const auto records = Records();
    ASSERT_EQ(records.size(), 12u) << window_->mmoResults->toPlainText().toStdString();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ReportRecord& r = records[i];
        SCOPED_TRACE(memo[static_cast<int>(4 + i)].toStdString());
        EXPECT_EQ(r.item, static_cast<int>(i + 1));
        EXPECT_EQ(r.channel, i < 8 ? 1 : 2);
        EXPECT_EQ(r.branch, static_cast<int>(i < 8 ? i + 1 : i - 7));
        EXPECT_EQ(r.word, "  OK  ");
        EXPECT_EQ(r.faults, 0);
        // A healthy unit reads within a dB of its set level.
        EXPECT_NEAR(r.reading.toDouble(), r.setLevel.toDouble(), 1.0);
    }
    EXPECT_EQ(messages_.Shown().size(), 1u);  // only the queued-serial box
}

TEST_F(ResultsEndToEnd, TestInProgressShowsTheLabelThenTheFinishedResults) {
    Start("127.0.0.41", {"--units", "4", "--test-seconds", "2.5"});
    QueueTest();
    GetResults();
    EXPECT_FALSE(window_->lblTestActive->isHidden());
    EXPECT_TRUE(Memo()[0].startsWith("Serial Number: 0, Tests Ran 0, ")) << Memo()[0].toStdString();
    for (const ReportRecord& r : Records()) EXPECT_EQ(r.reading, "UNKNWN");

    GetFinishedResults();
    EXPECT_TRUE(window_->lblTestActive->isHidden());
    EXPECT_TRUE(Memo()[0].startsWith("Serial Number: 1, Tests Ran 1, ")) << Memo()[0].toStdString();
    EXPECT_EQ(Records().size(), 4u);
}

TEST_F(ResultsEndToEnd, ResetResultsEmptiesTheFaultCounts) {
    Start("127.0.0.42", {"--units", "6", "--unset", "0", "--faulty", "2", "--test-seconds", "0.1"});
    QueueTest();
    GetFinishedResults();
    QueueTest();
    GetFinishedResults();
    int faulty = 0;
    for (const ReportRecord& r : Records())
        if (r.faults > 0) {
            ++faulty;
            EXPECT_EQ(r.faults, 2);
            EXPECT_TRUE(r.word == "FAULT-" || r.word == "FAULT+") << r.word.toStdString();
        }
    EXPECT_EQ(faulty, 2);

    messages_.QueueAnswer(kButtonYes);
    window_->btnFlushResults->click();
    EXPECT_EQ(messages_.LastText(), "Reset all test results and fault counts?");
    GetResults();
    EXPECT_TRUE(Memo()[0].contains("Tests Ran 0")) << Memo()[0].toStdString();
    const auto records = Records();
    EXPECT_EQ(records.size(), 6u);
    for (const ReportRecord& r : records) EXPECT_EQ(r.faults, 0);
}

TEST_F(ResultsEndToEnd, DroppedReplyToATimerRequestShowsNoMessage) {
    Start("127.0.0.43", {"--units", "3", "--drop-code", "0x0C0A"});
    window_->mmoResults->setPlainText("previous report");
    window_->cbxAutoUpdate->setChecked(true);
    window_->cbxAutoUpdateClick();
    window_->tmrUpdateTimer();  // the first request goes out on the first tick
    ASSERT_TRUE(window_->ResultsPending);
    ASSERT_FALSE(window_->btnTestResults->isEnabled());
    // The transport's time-out ends the request; its failure is not shown.
    ASSERT_TRUE(WaitUntil([&] { return !window_->ResultsPending; }, kReplyTimeoutMs + 3000));
    EXPECT_TRUE(messages_.Shown().empty()) << messages_.LastText().toStdString();
    EXPECT_EQ(window_->UpdateCountdown, 60);
    EXPECT_TRUE(window_->btnTestResults->isEnabled());
    EXPECT_EQ(window_->mmoResults->toPlainText(), "previous report");
}

}  // namespace
