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
#include <utility>

#include "results/timings.h"
#include "tests/e2e/console_with_device.h"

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

class ResultsEndToEnd : public ConsoleWithDevice {
protected:
    void Start(const std::string& address, std::vector<std::string> simOptions) {
        ASSERT_NO_FATAL_FAILURE(ConsoleWithDevice::Start(address, std::move(simOptions)));
        main_->tmrUpdate->setInterval(3600 * 1000);  // ticks are driven by the tests
    }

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
};

TEST_F(ResultsEndToEnd, TestThenReportListsEveryUnitOverSeveralPages) {
    // 12 units of the default table: channel 1 branches 1-8, channel 2 branches 1-4; five
    // records per reply, so the report takes three pages.
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.40", {"--units", "12", "--unset", "0", "--test-seconds",
                                                 "0.2", "--max-records", "5"}));
    QueueTest();
    EXPECT_EQ(messages_.LastText(), "Device queued test serial number 1");
    GetFinishedResults();
    const QStringList memo = Memo();
    ASSERT_GE(memo.size(), 4);
    EXPECT_TRUE(memo[0].startsWith("Serial Number: 1, Tests Ran 1, Last at "))
        << memo[0].toStdString();
    EXPECT_EQ(memo[1], "");
    const auto records = Records();
    ASSERT_EQ(records.size(), 12u) << main_->mmoResults->toPlainText().toStdString();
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
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.41", {"--units", "4", "--test-seconds", "2.5"}));
    QueueTest();
    GetResults();
    EXPECT_FALSE(main_->lblTestActive->isHidden());
    EXPECT_TRUE(Memo()[0].startsWith("Serial Number: 0, Tests Ran 0, ")) << Memo()[0].toStdString();
    for (const ReportRecord& r : Records()) EXPECT_EQ(r.reading, "UNKNWN");

    GetFinishedResults();
    EXPECT_TRUE(main_->lblTestActive->isHidden());
    EXPECT_TRUE(Memo()[0].startsWith("Serial Number: 1, Tests Ran 1, ")) << Memo()[0].toStdString();
    EXPECT_EQ(Records().size(), 4u);
}

TEST_F(ResultsEndToEnd, ResetResultsEmptiesTheFaultCounts) {
    ASSERT_NO_FATAL_FAILURE(Start(
        "127.0.0.42", {"--units", "6", "--unset", "0", "--faulty", "2", "--test-seconds", "0.1"}));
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
    main_->btnFlushResults->click();
    EXPECT_EQ(messages_.LastText(), "Reset all test results and fault counts?");
    GetResults();
    EXPECT_TRUE(Memo()[0].contains("Tests Ran 0")) << Memo()[0].toStdString();
    const auto records = Records();
    EXPECT_EQ(records.size(), 6u);
    for (const ReportRecord& r : records) EXPECT_EQ(r.faults, 0);
}

TEST_F(ResultsEndToEnd, DroppedReplyToATimerRequestShowsNoMessage) {
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.43", {"--units", "3", "--drop-code", "0x0C0A"}));
    main_->mmoResults->setPlainText("previous report");
    main_->cbxAutoUpdate->setChecked(true);
    main_->cbxAutoUpdateClick();
    main_->tmrUpdateTimer();  // the first request goes out on the first tick
    ASSERT_TRUE(main_->Session().Pending());
    ASSERT_FALSE(main_->btnTestResults->isEnabled());
    // The transport's time-out ends the request; its failure is not shown.
    ASSERT_TRUE(WaitUntil([&] { return !main_->Session().Pending(); }, kReplyTimeoutMs + 3000));
    EXPECT_TRUE(messages_.Shown().empty()) << messages_.LastText().toStdString();
    EXPECT_EQ(main_->Session().Countdown(), kDefaultUpdatePeriodSeconds);
    EXPECT_TRUE(main_->btnTestResults->isEnabled());
    EXPECT_EQ(main_->mmoResults->toPlainText(), "previous report");
}

}  // namespace
