// QA runs of the console against a simulated Device over the real UDP transport and the real
// one-second update timer: whole runs with their per-module report and summary, and runs against
// a Device that loses, delays or refuses replies, which must end one way or another, never hang.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <iostream>

#include "tests/e2e/console_with_device.h"

namespace {

// One per-module report line: item, ZAV address (blank when unassigned), channel, branch, set
// level, reading, result word and fault count.
const QRegularExpression kModuleLine(
    "^ {0,3}(\\d+)(.{8}) +(\\d+) +(\\d+)  (  NO SET| *-?\\d+\\.\\d\\d)(  UNKNWN| *-?\\d+\\.\\d\\d)"
    "  (.{6}) *(\\d+)");

struct ModuleLine {
    int item = 0;
    QString address;
    int channel = 0, branch = 0;
    QString word;
    int faults = 0;
};

class QaEndToEnd : public ConsoleWithDevice {
protected:
    // Types a value into a field and leaves it with Enter, as the engineer does.
    static void Enter(QLineEdit* field, bool (TfrmMain::*keyPress)(int), TfrmMain& window,
                      const QString& text) {
        field->setText(text);
        field->setModified(true);
        (window.*keyPress)(Qt::Key_Return);
    }

    // Presses "Start Test" with a one-second update period and waits (bounded) for the run to
    // end; false when it was still running at the limit.
    bool RunQA(int cycles, int timeoutMs) {
        Enter(main_->edUpdatePeriod, &TfrmMain::edUpdatePeriodKeyPress, *main_, "1");
        Enter(main_->edNumTests, &TfrmMain::edNumTestsKeyPress, *main_, QString::number(cycles));
        main_->btnStartQAT->click();
        if (!main_->Qa().Active()) return true;  // ended at once
        return WaitUntil([&] { return !main_->Qa().Active(); }, timeoutMs);
    }

    std::vector<ModuleLine> ModuleLines() const {
        std::vector<ModuleLine> lines;
        for (const QString& line : Memo()) {
            const auto match = kModuleLine.match(line);
            if (!match.hasMatch()) continue;
            lines.push_back({match.captured(1).toInt(), match.captured(2).trimmed(),
                             match.captured(3).toInt(), match.captured(4).toInt(),
                             match.captured(7), match.captured(8).toInt()});
        }
        return lines;
    }

    std::string Dump() const {
        return "memo:\n" + main_->mmoResults->toPlainText().toStdString() +
               "\nmessages: " + std::to_string(messages_.Shown().size()) +
               " last: " + messages_.LastText().toStdString() + "\nsim:\n" + sim_->Output();
    }
};

TEST_F(QaEndToEnd, ThreeCyclesEndWithTheSummaryAndEachModuleUnderItsAddress) {
    // Ten units (channel 1 branches 1-8, channel 2 branches 1-2), two of them faulty, four
    // records per reply so that every report takes three pages.
    ASSERT_NO_FATAL_FAILURE(Start("127.0.0.70", {"--units", "10", "--unset", "0", "--faulty", "2",
                                                 "--test-seconds", "0.2", "--max-records", "4"}));
    assign_->btnUploadClick();
    ASSERT_TRUE(WaitUntil([&] { return !assign_->TransferRunning(); }, 10000)) << Dump();
    ASSERT_TRUE(assign_->IsSynced());
    ASSERT_EQ(assign_->Table.count, 10);

    ASSERT_TRUE(RunQA(3, 30000)) << Dump();
    EXPECT_TRUE(messages_.Shown().empty()) << Dump();
    EXPECT_EQ(messages_.Beeps(), 1);
    const QStringList memo = Memo();
    ASSERT_GE(memo.size(), 4) << Dump();
    EXPECT_TRUE(memo[0].contains(", Tests Ran 3, Last at ")) << Dump();
    EXPECT_EQ(memo[2], "     Module Chan Branch Set Lvl Reading   Last  Num    Num   Mean  StdDev");
    EXPECT_EQ(memo[memo.size() - 2], "");
    EXPECT_EQ(memo.back(), "QA Test Finished. There are 2 modules with faults.") << Dump();

    const auto lines = ModuleLines();
    ASSERT_EQ(lines.size(), 10u) << Dump();
    int faulty = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ModuleLine& m = lines[i];
        SCOPED_TRACE(memo[static_cast<int>(4 + i)].toStdString());
        EXPECT_EQ(m.item, static_cast<int>(i + 1));
        EXPECT_EQ(m.channel, i < 8 ? 1 : 2);
        EXPECT_EQ(m.branch, static_cast<int>(i < 8 ? i + 1 : i - 7));
        // The simulator's default table numbers its units channel * 1000 + branch.
        EXPECT_EQ(m.address, QString::number(m.channel * 1000 + m.branch));
        if (m.faults != 0) {
            ++faulty;
            EXPECT_EQ(m.faults, 3) << "a faulty unit faults in every one of the three tests";
            EXPECT_TRUE(m.word == "FAULT-" || m.word == "FAULT+") << m.word.toStdString();
        } else {
            EXPECT_EQ(m.word, "  OK  ");
        }
    }
    EXPECT_EQ(faulty, 2);
    // The statistics hold one sample per test of each healthy unit.
    const QRegularExpression threeSamples("     3 +-?\\d+\\.\\d{3} +\\d+\\.\\d{3}$");
    EXPECT_TRUE(threeSamples.match(memo[4]).hasMatch() || lines[0].faults != 0)
        << memo[4].toStdString();
    EXPECT_EQ(main_->Session().MissedCount(), 0);
    EXPECT_FALSE(main_->tmrUpdate->isActive());
    EXPECT_TRUE(main_->gbxTest->isEnabled());
}

// How a run against a misbehaving Device may end.
enum class Ending {
    Summary,          // the summary line
    Terminated,       // a failure line ending in "Test Terminated!"
    SummaryOrFailed,  // either, or the reset went unanswered ("Device failed to respond")
};

struct FaultCase {
    const char* name;
    const char* address;
    std::vector<std::string> simOptions;
    int cycles;
    Ending ending;
    const char* lastLine;  // exact last memo line, when known
    int timeoutMs;
    int minDropped = 0;  // replies the simulator must have lost on the way
    int minReads = 0;    // read-results requests the simulator must have seen
};

int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.name; }

class QaFaultEndToEnd : public QaEndToEnd, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(QaFaultEndToEnd, RunEndsAndSaysHow) {
    const FaultCase& c = GetParam();
    std::vector<std::string> options = {"--units", "5", "--unset", "0", "--test-seconds", "0.2"};
    options.insert(options.end(), c.simOptions.begin(), c.simOptions.end());
    ASSERT_NO_FATAL_FAILURE(Start(c.address, options));
    assign_->SetSynced(true);

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(RunQA(c.cycles, c.timeoutMs)) << "the run hung\n" << Dump();
    const QString last = Memo().back();
    if (c.lastLine) {
        EXPECT_EQ(last, c.lastLine) << Dump();
    }
    switch (c.ending) {
        case Ending::Summary:
            EXPECT_TRUE(last.startsWith("QA Test Finished. There are ")) << Dump();
            EXPECT_TRUE(messages_.Shown().empty()) << Dump();
            break;
        case Ending::Terminated:
            EXPECT_TRUE(last.endsWith(" Test Terminated!")) << Dump();
            EXPECT_TRUE(messages_.Shown().empty()) << Dump();
            break;
        case Ending::SummaryOrFailed: {
            const bool resetLost =
                messages_.Shown().size() == 1 && messages_.LastText() == "Device failed to respond";
            EXPECT_TRUE(last.startsWith("QA Test Finished. There are ") ||
                        last.endsWith(" Test Terminated!") || resetLost)
                << Dump();
            break;
        }
    }
    EXPECT_GE(Occurrences(sim_->Output(), "reply dropped"), c.minDropped) << Dump();
    EXPECT_GE(Occurrences(sim_->Output(), "code 0x0C0A "), c.minReads) << Dump();
    EXPECT_EQ(messages_.Beeps(), 1) << Dump();
    EXPECT_FALSE(main_->tmrUpdate->isActive());
    EXPECT_TRUE(main_->gbxTest->isEnabled());
    EXPECT_TRUE(main_->btnTestResults->isEnabled());
    // The run is over: nothing more goes to the Device. A ping is the sentinel: the Device
    // answers in order, so a reply that could still set off a request is handled before the
    // ping's, and between the end of the run and the ping's answer only the ping was numbered.
    const std::uint16_t atEnd = NextTransaction();
    const std::size_t shown = messages_.Shown().size();
    main_->btnPing->click();
    ASSERT_TRUE(WaitUntil([&] { return messages_.Shown().size() > shown; }, 8000)) << Dump();
    EXPECT_EQ(NextTransaction(), static_cast<std::uint16_t>(atEnd + 2))
        << "requests after the end of the run\n"
        << Dump();
    std::cout << "[ ending   ] " << last.toStdString() << " after " << clock.elapsed() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, QaFaultEndToEnd,
    ::testing::Values(
        // Each lost start-test reply costs the transport's 3-second time-out: three retries,
        // then the fourth loss ends the run.
        FaultCase{"StartTestRepliesLost",
                  "127.0.0.71",
                  {"--drop-code", "0x0C01", "--verbose"},
                  3,
                  Ending::Terminated,
                  "Device failed to respond to start test command. Test Terminated!",
                  25000},
        FaultCase{"ResultsRepliesLost",
                  "127.0.0.72",
                  {"--drop-code", "0x0C0A", "--verbose"},
                  3,
                  Ending::Terminated,
                  "Device failed to respond to read results command. Test Terminated!",
                  30000},
        FaultCase{"StartTestRefused",
                  "127.0.0.73",
                  {"--error", "0x0C01=5", "--verbose"},
                  3,
                  Ending::Terminated,
                  "Device responded with error status 5 to start test command. Test Terminated!",
                  10000},
        FaultCase{"ResultsRefused",
                  "127.0.0.74",
                  {"--error", "0x0C0A=7", "--verbose"},
                  3,
                  Ending::Terminated,
                  "Device responded with error status 7 to read results command. Test Terminated!",
                  10000},
        // Late but in time: the run waits for every reply and completes.
        FaultCase{"RepliesLate",
                  "127.0.0.75",
                  {"--delay-ms", "600", "--verbose"},
                  3,
                  Ending::Summary,
                  "QA Test Finished. There are no modules with faults.",
                  30000},
        // A test that outlasts the update period: the results are asked for again after five
        // seconds, and the run completes.
        FaultCase{"DeviceStillTesting",
                  "127.0.0.76",
                  {"--test-seconds", "2.5", "--verbose"},
                  1,
                  Ending::Summary,
                  "QA Test Finished. There are no modules with faults.",
                  20000,
                  0,
                  2},
        // A share of all replies lost. With this seed the replies to the first read, the
        // second start test and the second read are lost once each: the retries carry the run
        // through to its summary.
        FaultCase{"ShareOfRepliesLost",
                  "127.0.0.77",
                  {"--drop", "0.3", "--seed", "1", "--faulty", "1", "--verbose"},
                  3,
                  Ending::Summary,
                  "QA Test Finished. There are 1 modules with faults.",
                  60000,
                  3},
        // Most replies lost: with this seed the first read's reply is lost four times running.
        FaultCase{"MostRepliesLost",
                  "127.0.0.78",
                  {"--drop", "0.6", "--seed", "11", "--verbose"},
                  3,
                  Ending::Terminated,
                  "Device failed to respond to read results command. Test Terminated!",
                  60000}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
