// QA runs driven through the main window over the in-memory Device link: start and stop, the
// cycles, retries and terminations, the per-module report, the summary and the log.
#include <QFile>
#include <QPalette>
#include <QTemporaryDir>
#include <functional>

#include "assign/Zavassignform.h"
#include "results/timings.h"
#include "tests/results/results_window.h"
#include "tests/support/wire_windows.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Request codes as the link records them: a run sends the reset first, then start test (all
// channels or one channel), then read results. Sent(code) counts requests with a code, so the
// tests check order through link.Last().code and those counts.
constexpr std::uint16_t kReset = 0x0C0B;
constexpr std::uint16_t kStartAll = 0x0C01;
constexpr std::uint16_t kStartChannel = 0x0C02;
constexpr std::uint16_t kRead = 0x0C0A;

// First of the two heading lines each report prints, always third in the memo after the serial
// line and an empty line. With statistics tracking on, the second report extends it with Num, Mean
// and StdDev columns, as StatisticsStartAfreshAndGrowOncePerCycle checks.
const char* const kModuleHeading = "     Module Chan Branch Set Lvl Reading   Last  Num";

// A record on channel 1 with its unfiltered code and fault count.
ResultRecord Unit(std::uint8_t branch, std::uint8_t code = 2, std::uint16_t faults = 0) {
    // OkRecord(-1280) prints -10.00 in both the Reading and Last columns of the report. Only the
    // branch, the code and the fault count vary, so the tests tell modules apart by branch.
    ResultRecord r = OkRecord(-1280, branch);
    // The report's Result column follows this code: 2 prints OK and 3 prints FAULT-. The summary
    // counts a module as faulty by unfilteredFaults instead, so the two can disagree, as the
    // summary cases show.
    r.unfilteredCode = code;
    r.unfilteredFaults = faults;
    return r;
}

// Fixture that drives a whole QA run through the main window, answering each request on the link
// by hand. The assignment form starts synced so Start asks nothing first. The update period of 3
// is the countdown each cycle starts from. Statistics tracking is off so report lines keep their
// plain width.
class QaRun : public ResultsWindowTest {
public:
    QaRun() {
        // The fixture owns the assignment form for the whole test; WireWindows is given only the
        // raw pointer.
        assign = std::make_unique<TfrmZavAssign>();
        WireWindows(*window, assign.get(), nullptr);
        // Unsynced assignments make Start ask first with a Yes/No warning;
        // UnsyncedTableAsksFirstAndNoChangesNothing clears this flag to see that box.
        assign->SetSynced(true);
        // Three seconds from the start-test acknowledgement to the read: three ticks, with the
        // read sent on the last one.
        window->Session().SetUpdatePeriod(3);
        window->mmTrackStatistics->setChecked(false);
    }

    // Goes through the cycles field as an engineer would: the text, the modified flag, then the
    // exit handler that applies it. The field refuses counts below 1, so those cases call
    // Qa().SetCycles directly.
    void SetCycles(int cycles) {
        window->edNumTests->setText(QString::number(cycles));
        window->edNumTests->setModified(true);
        window->edNumTestsExit();
    }

    // Ticks as the timer would deliver them: none while it is stopped.
    void TimerTicks(int times) {
        // Used after a run has ended to show that the timer, being stopped, would send nothing
        // more.
        for (int i = 0; i < times; ++i)
            if (window->tmrUpdate->isActive()) window->tmrUpdateTimer();
    }

    // The same button starts and stops the run. The tests check its caption, tooltip and bold font
    // to see which state the window is in.
    void Start() { window->btnStartQATClick(window->btnStartQAT); }
    // Start, reset answered, first start test answered: the countdown to the first read runs.
    void StartAndQueueFirstTest() {
        Start();
        // An ASSERT failing here returns only from this helper. The calling test carries on, and
        // its later checks may then fail too.
        ASSERT_EQ(link.Last().code, kReset);
        // An empty reply answers the reset. With the default filters, the run then sends start
        // test on all channels.
        Reply({});
        ASSERT_EQ(link.Last().code, kStartAll);
        // Acknowledges the start test. Only this reply starts the countdown; the first test checks
        // that the timer stays off before it.
        Reply({1, 0});
    }
    // Lets the countdown run out: the read-results request goes out on the last tick.
    void TickToRead() {
        const std::size_t before = Sent(kRead);
        // Countdown() is the number of ticks still to go: 3 after a start-test acknowledgement, or
        // kTestActiveRetrySeconds after a still-testing reply. So this lands exactly on the tick
        // that sends the read.
        Tick(window->Session().Countdown());
        ASSERT_EQ(Sent(kRead), before + 1);
    }
    void AnswerResults(std::uint16_t testsRan, const std::vector<ResultRecord>& records,
                       std::uint8_t flags = 0) {
        // The header carries testsRan as both the serial and the tests-ran count, with the record
        // count. A flags value of 0x80 marks more pages to follow, and the run then asks for the
        // next page instead of finishing the set.
        ASSERT_EQ(link.Last().code, kRead);
        Reply(ResultsPayload(HeaderFor(testsRan, testsRan, records.size()), records), flags);
    }
    // One whole cycle from a queued test: read, answer, and the next test queued (when the
    // run goes on).
    void Cycle(std::uint16_t testsRan, const std::vector<ResultRecord>& records) {
        TickToRead();
        AnswerResults(testsRan, records);
        // After the final cycle, the results answer ends the run and no new start test goes out,
        // so only an active run is acknowledged.
        if (window->Qa().Active()) {
            ASSERT_EQ(link.Last().code, kStartAll);
            // Acknowledges the next start test, numbered one past the results just read, in the
            // same form as the first acknowledgement.
            Reply({static_cast<std::uint8_t>(testsRan + 1), 0});
        }
    }

    // Every control a run disables must be enabled again, the timer stopped, the countdown label
    // hidden and the debug timer flag showing N.
    void ExpectIdle() const {
        EXPECT_FALSE(window->Qa().Active());
        EXPECT_EQ(window->btnStartQAT->text(), "Start Test");
        EXPECT_TRUE(window->btnStartQAT->font().bold());
        EXPECT_EQ(window->btnStartQAT->toolTip(), "Start Quality Assurance Test");
        EXPECT_TRUE(window->gbxTest->isEnabled());
        EXPECT_TRUE(window->btnTest->isEnabled());
        EXPECT_TRUE(window->cbxAutoUpdate->isEnabled());
        EXPECT_TRUE(window->btnTestResults->isEnabled());
        EXPECT_FALSE(window->tmrUpdate->isActive());
        EXPECT_TRUE(window->lblQATest->isHidden());
        EXPECT_EQ(window->lblDebugTmrActive->text(), "N");
    }
    // The timer is not checked here because it runs only during a countdown, not while a request
    // awaits its reply.
    void ExpectRunning() const {
        EXPECT_TRUE(window->Qa().Active());
        EXPECT_EQ(window->btnStartQAT->text(), "Stop Test");
        EXPECT_FALSE(window->btnStartQAT->font().bold());
        EXPECT_EQ(window->btnStartQAT->toolTip(), "Stop Quality Assurance Test");
        EXPECT_FALSE(window->gbxTest->isEnabled());
        EXPECT_FALSE(window->cbxAutoUpdate->isEnabled());
        EXPECT_FALSE(window->cbxAutoUpdate->isChecked());
    }
    // The last two memo lines: the empty line and the line that ended the run.
    void ExpectEndLine(const std::string& line) const {
        // A run that ends appends an empty line and then its end line. A finished memo is
        // therefore the last report plus two lines.
        const auto lines = MemoLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "");
        EXPECT_EQ(lines.back(), line);
    }

    std::unique_ptr<TfrmZavAssign> assign;
};

TEST_F(QaRun, StartResetsThenTestsWithTheFiltersThenCountsDownInBlue) {
    // A stale report and last serial are set first, to see that Start clears both.
    window->mmoResults->setPlainText("previous report");
    window->Session().Stats().LastSerial = 9;
    window->SetMode = 1;  // "Set" had the focus last: the run still tests
    // A channel chosen in the filters makes the first test go out as start channel instead of
    // start all. The channel (16) and branch (5) chosen here appear at the end of the read
    // request's payload below.
    window->cbxChan->setCurrentIndex(16);
    window->cbxChanSelect();
    window->cbxBranch->setCurrentIndex(5);

    Start();
    ExpectRunning();
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_TRUE(window->mmoResults->toPlainText().isEmpty());
    // Start resets the last serial so that the run's first report is not compared with an earlier
    // one.
    EXPECT_EQ(window->Session().Stats().LastSerial, 0);
    ASSERT_EQ(link.Requests().size(), 1u);
    EXPECT_EQ(link.Last().code, kReset);
    EXPECT_EQ(link.Last().target, 0xFFDD);
    EXPECT_EQ(link.Last().flags, 2);
    EXPECT_TRUE(link.Last().payload.empty());

    Reply({});
    ASSERT_EQ(link.Requests().size(), 2u);
    EXPECT_EQ(link.Last().code, kStartChannel);
    EXPECT_EQ(link.Last().payload, (Bytes{0x00, 0x01, 8, 0, 158, 0, 5, 0}));
    // Starting the test clears SetMode, so a Set focus left from earlier does not turn the run
    // into a set.
    EXPECT_EQ(window->SetMode, 0);
    EXPECT_FALSE(window->tmrUpdate->isActive()) << "no countdown before the Device queued the test";

    Reply({1, 0});
    EXPECT_TRUE(window->tmrUpdate->isActive());
    // The countdown starts at the update period of 3, and the label shows it in blue (0, 0, 255).
    EXPECT_EQ(window->Session().Countdown(), 3);
    EXPECT_EQ(window->lblQATest->text(), "Updating QA Test Results in 3 sec");
    EXPECT_FALSE(window->lblQATest->isHidden());
    EXPECT_EQ(window->lblQATest->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(messages.Shown().empty()) << "no queued-serial box during a run";

    // Two ticks bring the countdown from 3 to 1 with no read sent. The third tick sends the read,
    // which stays pending until answered.
    Tick(2);
    EXPECT_EQ(Sent(kRead), 0u);
    Tick();
    ASSERT_EQ(Sent(kRead), 1u);
    EXPECT_EQ(link.Last().payload, (Bytes{0, 0, 0, 0, 16, 5}));
    EXPECT_TRUE(window->Session().Pending());
    ExpectRunning();
}

// Each case runs a whole QA run and checks every report it prints and the summary line that ends
// it.
TEST_F(QaRun, RunEndsWithTheSummaryOnceTheDeviceHasRunTheCycles) {
    struct Case {
        const char* name;
        int cycles;
        // Records of each result set read, one per cycle; the last one ends the run.
        std::vector<std::vector<ResultRecord>> sets;
        const char* summary;
    };
    // In "faults counted by module fault count", the last set holds faults 1, 0 and 2 with codes
    // 2, 4 and 3. Modules 1 and 3 count, giving 2, although module 2's code is not OK and module
    // 1's is. A count of 0 behaves as 1. Faults of earlier sets never count.
    const Case cases[] = {
        {"one cycle, clean",
         1,
         {{Unit(1), Unit(2)}},
         "QA Test Finished. There are no modules with faults."},
        {"a cycle count below 1 ends with the first results",
         0,
         {{Unit(1, 3, 1)}},
         "QA Test Finished. There are 1 modules with faults."},
        {"faults counted by module fault count, not by result code",
         3,
         {{Unit(1), Unit(2)},
          {Unit(1, 3, 1), Unit(2)},
          {Unit(1, 2, 1), Unit(2, 4, 0), Unit(3, 3, 2)}},
         "QA Test Finished. There are 2 modules with faults."},
        {"faults of earlier cycles do not count",
         2,
         {{Unit(1, 3, 1)}, {Unit(1)}},
         "QA Test Finished. There are no modules with faults."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the link and the message log are cleared between cases. The window carries over,
        // and each Start resets what the run uses.
        link.Clear();
        messages.Clear();
        // The field refuses counts below 1; the run must still cope with one.
        if (c.cycles < 1)
            window->Qa().SetCycles(c.cycles);
        else
            SetCycles(c.cycles);
        StartAndQueueFirstTest();
        for (std::size_t i = 0; i < c.sets.size(); ++i) {
            // The last set ends the run, so the loop stops before expecting another start test.
            const bool last = i + 1 == c.sets.size();
            TickToRead();
            AnswerResults(static_cast<std::uint16_t>(i + 1), c.sets[i]);
            const auto lines = MemoLines();
            ASSERT_GE(lines.size(), 4u);
            // rfind with position 0 only matches at the start, so this is a prefix check on the
            // serial line.
            EXPECT_EQ(lines[0].rfind("Serial Number: " + std::to_string(i + 1) + ", Tests Ran ", 0),
                      0u)
                << lines[0];
            EXPECT_EQ(lines[2], kModuleHeading);
            if (last) break;
            // The next cycle: a new test, and the countdown waits for the Device's answer.
            ExpectRunning();
            // While the run goes on, the memo holds only the report: four heading lines plus one
            // line per record, with no end lines yet.
            EXPECT_EQ(lines.size(), 4 + c.sets[i].size());
            EXPECT_EQ(link.Last().code, kStartAll);
            // Between cycles the timer stays off and the countdown is back at the period until the
            // Device acknowledges the next test.
            EXPECT_FALSE(window->tmrUpdate->isActive());
            EXPECT_EQ(window->Session().Countdown(), 3);
            EXPECT_EQ(messages.Beeps(), 0);
            Reply({static_cast<std::uint8_t>(i + 2), 0});
        }
        ExpectEndLine(c.summary);
        // The final report plus the empty line and the summary, e.g. 4 + 3 + 2 = 9 lines for the
        // three-record case.
        EXPECT_EQ(MemoLines().size(), 4 + c.sets.back().size() + 2);
        // The end of a run beeps exactly once and shows no box.
        EXPECT_EQ(messages.Beeps(), 1);
        EXPECT_TRUE(messages.Shown().empty());
        ExpectIdle();
        // One start test per cycle; none follows the last set.
        EXPECT_EQ(Sent(kStartAll), c.sets.size());
    }
}

TEST_F(QaRun, ReportShowsTheAssignedZavAddressOfEachUnit) {
    // Record 0 is on channel 1, branch 2, like Unit(2), so its address 1002 is printed for that
    // module. Unit(1) has no matching record and its Address column stays blank. Record 1, on
    // channel 2, matches no unit.
    assign->Table.count = 2;
    assign->Table.records[0].Point_ID = 8;  // channel 1
    assign->Table.records[0].Branch_Number = 2;
    assign->Table.records[0].ZAV_Address = 1002;
    assign->Table.records[1].Point_ID = 18;  // channel 2
    assign->Table.records[1].Branch_Number = 1;
    assign->Table.records[1].ZAV_Address = 654321;
    SetCycles(1);
    StartAndQueueFirstTest();
    TickToRead();
    AnswerResults(1, {Unit(1), Unit(2, 3, 4)});
    // The date on the serial line comes from HeaderFor's fields. Unit(2, 3, 4) prints FAULT- with
    // 4 faults and is the one module counted in the summary.
    const std::vector<std::string> expected = {
        "Serial Number: 1, Tests Ran 1, Last at 1980/00/00  0:00:00",
        "",
        kModuleHeading,
        "Item Address  ID   Num    (dBu)   (dBu)  Result Flts",
        "   1           1    1    -10.00  -10.00    OK      0",
        "   2    1002   1    2    -10.00  -10.00  FAULT-    4",
        "",
        "QA Test Finished. There are 1 modules with faults.",
    };
    EXPECT_EQ(MemoLines(), expected);
}

TEST_F(QaRun, StatisticsStartAfreshAndGrowOncePerCycle) {
    // Two samples recorded before Start must be dropped. If they were kept, Num would be 4 and the
    // mean would be pulled toward -50.
    window->mmTrackStatistics->setChecked(true);
    window->Session().Stats().UpdateStatistics(0, -50.0, true);
    window->Session().Stats().UpdateStatistics(0, -50.0, true);
    SetCycles(2);
    StartAndQueueFirstTest();
    Cycle(1, {OkRecord(-1280)});
    // With one sample the line has no statistics columns yet.
    EXPECT_EQ(MemoLines()[4], "   1           1    1    -10.00  -10.00    OK      0");
    TickToRead();
    AnswerResults(2, {OkRecord(-1344)});
    EXPECT_EQ(MemoLines()[2], std::string(kModuleHeading) + "    Num   Mean  StdDev");
    // Num 2, Mean -10.250 = (-10.00 + -10.50) / 2, and StdDev 0.354 = 0.5 / sqrt(2), the sample
    // deviation of the two readings. Reading and Last both show the latest value, -10.50.
    EXPECT_EQ(MemoLines()[4],
              "   1           1    1    -10.50  -10.50    OK      0     2 -10.250  0.354");
}

TEST_F(QaRun, ModuleFaultsOfEveryPageOfTheLastResultSetCount) {
    SetCycles(1);
    StartAndQueueFirstTest();
    TickToRead();
    // Page one holds the faulty module; the last page is clean.
    AnswerResults(1, {Unit(1, 3, 1), Unit(2)}, 0x80);
    ASSERT_EQ(link.Last().code, kRead);
    // After a page of two records, the follow-up read carries 2, the number of records already
    // received. After a one-record page it carries 1, as ResultsRetriesRepeatTheSamePageAndCarryOn
    // shows.
    EXPECT_EQ(link.Last().payload, (Bytes{0, 0, 2, 0}));
    // A set is not finished while pages remain, so the single-cycle run stays active.
    EXPECT_TRUE(window->Qa().Active());
    AnswerResults(1, {Unit(3)});
    const auto lines = MemoLines();
    // The three modules of both pages form one report. The fault on page one still counts once the
    // clean last page ends the set.
    ASSERT_EQ(lines.size(), 4u + 3u + 2u);
    EXPECT_EQ(lines[6], "   3           1    3    -10.00  -10.00    OK      0");
    ExpectEndLine("QA Test Finished. There are 1 modules with faults.");
}

TEST_F(QaRun, MissingStartTestRepliesAreRetriedThreeTimes) {
    // Three missing replies then a good one: the run goes on, each retry counted as missed.
    StartAndQueueFirstTest();
    // No cycle count is set here, so the run goes beyond this second cycle and sends another start
    // test after it.
    Cycle(1, {Unit(1)});
    const std::size_t startsBefore = Sent(kStartAll);
    TickToRead();
    AnswerResults(2, {Unit(1)});
    for (int i = 0; i < 3; ++i) NoReply();
    // The first start test plus three retries. Each retry also counts as a missed reply in the
    // window's Missed label.
    EXPECT_EQ(Sent(kStartAll), startsBefore + 4);
    EXPECT_EQ(window->Session().MissedCount(), 3);
    EXPECT_EQ(window->lblMissed->text(), "3");
    ExpectRunning();
    Reply({9, 0});
    EXPECT_TRUE(window->tmrUpdate->isActive());
    // After the good reply, the retry count stays at its maximum and is only reset when the next
    // read goes out.
    EXPECT_EQ(window->Qa().RetryCount(), kQaMaxRetries);
    ExpectRunning();
    // Retries are counted afresh for the next results.
    TickToRead();
    EXPECT_EQ(window->Qa().RetryCount(), 0);
    EXPECT_EQ(messages.Beeps(), 0);
}

TEST_F(QaRun, DeviceFailuresEndTheRunWithTheirLine) {
    struct Case {
        const char* name;
        // Error statuses end the run at once with no retry (requestsAfter 0). Missing replies are
        // retried three times and the fourth miss ends it.
        bool atRead;  // fail the read-results request, else the start-test request
        std::function<void(QaRun&)> fail;
        std::size_t requestsAfter;  // requests sent since the failing one was sent
        const char* line;
    };
    const Case cases[] = {
        {"error status on start test", false, [](QaRun& t) { t.ReplyStatus(5); }, 0,
         "Device responded with error status 5 to start test command. Test Terminated!"},
        {"four missing start test replies", false,
         [](QaRun& t) {
             for (int i = 0; i < 4; ++i) t.NoReply();
         },
         3, "Device failed to respond to start test command. Test Terminated!"},
        {"error status on read results", true, [](QaRun& t) { t.ReplyStatus(7); }, 0,
         "Device responded with error status 7 to read results command. Test Terminated!"},
        {"four missing results replies", true,
         [](QaRun& t) {
             for (int i = 0; i < 4; ++i) t.NoReply();
         },
         3, "Device failed to respond to read results command. Test Terminated!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.Clear();
        messages.Clear();
        // Called before each case because the missed count checked below must hold only this
        // case's retries.
        window->Session().CountMissed(true);
        StartAndQueueFirstTest();
        Cycle(1, {Unit(1)});
        TickToRead();
        if (!c.atRead) AnswerResults(2, {Unit(1)});  // the report stays; the next test goes out
        const std::size_t sent = link.Requests().size();
        c.fail(*this);
        EXPECT_EQ(link.Requests().size(), sent + c.requestsAfter);
        ExpectEndLine(c.line);
        EXPECT_EQ(MemoLines()[4], "   1           1    1    -10.00  -10.00    OK      0");
        EXPECT_EQ(messages.Beeps(), 1);
        EXPECT_TRUE(messages.Shown().empty());
        // The failing request no longer awaits a reply, so nothing is left pending for automatic
        // updates.
        EXPECT_FALSE(window->Session().Pending());
        ExpectIdle();
        // Results retries are not counted as missed; start-test retries are.
        EXPECT_EQ(window->Session().MissedCount(),
                  !c.atRead ? static_cast<int>(c.requestsAfter) : 0);
        // Nothing more happens afterwards.
        TimerTicks(20);
        EXPECT_EQ(link.Requests().size(), sent + c.requestsAfter);
    }
}

TEST_F(QaRun, ResultsRetriesRepeatTheSamePageAndCarryOn) {
    SetCycles(1);
    StartAndQueueFirstTest();
    TickToRead();
    AnswerResults(1, {Unit(1)}, 0x80);
    // The second-page request is kept, and each retry must repeat it byte for byte instead of
    // restarting the set.
    const Bytes secondPage = link.Last().payload;
    ASSERT_EQ(secondPage, (Bytes{0, 0, 1, 0}));
    for (int i = 0; i < 3; ++i) {
        NoReply();
        ASSERT_EQ(link.Last().code, kRead);
        EXPECT_EQ(link.Last().payload, secondPage);
        // Each retry is a new request awaiting its reply, so the session stays pending throughout.
        EXPECT_TRUE(window->Session().Pending());
    }
    AnswerResults(1, {Unit(2, 4, 1)});
    ExpectEndLine("QA Test Finished. There are 1 modules with faults.");
    // The one-record first page and the one-record second page give 4 + 2 report lines, plus the
    // two end lines.
    EXPECT_EQ(MemoLines().size(), 4u + 2u + 2u);
}

TEST_F(QaRun, WatchdogGivesUpOnAnUnansweredReadAndTheRunRetries) {
    StartAndQueueFirstTest();
    TickToRead();
    // While the read is pending the countdown keeps falling below zero. These ticks reach the
    // watchdog's limit without it firing yet (kWatchdogLimit is negative, so its negation is the
    // tick count).
    Tick(-kWatchdogLimit);
    EXPECT_EQ(Sent(kRead), 1u);
    Tick();  // countdown -6: the watchdog fails the request, the run sends it again
    EXPECT_EQ(Sent(kRead), 2u);
    // The watchdog's give-up counts as a missed reply and as the run's first retry.
    EXPECT_EQ(window->Session().MissedCount(), 1);
    EXPECT_TRUE(window->Session().Pending());
    EXPECT_EQ(window->Qa().RetryCount(), 1);
    // The repeat gets the watchdog's whole span again.
    Tick(-kWatchdogLimit + 1);
    EXPECT_EQ(Sent(kRead), 3u);
    AnswerResults(1, {Unit(1)});
    ExpectRunning();
    EXPECT_FALSE(window->Session().Pending());
}

TEST_F(QaRun, DeviceStillTestingIsAskedAgainAfterFiveSeconds) {
    StartAndQueueFirstTest();
    Cycle(1, {Unit(1)});
    const auto report = MemoLines();
    const std::size_t starts = Sent(kStartAll);
    TickToRead();
    // Setting 0x8000 on the tests-ran value (0x8002) marks the Device as still testing. The run
    // then prints nothing and waits kTestActiveRetrySeconds before asking again.
    Reply(ResultsPayload(HeaderFor(0x8002, 1, 1), {Unit(1, 0)}));
    EXPECT_FALSE(window->lblTestActive->isHidden());
    EXPECT_EQ(MemoLines(), report) << "nothing printed while the Device tests";
    EXPECT_FALSE(window->btnTestResults->isEnabled());
    EXPECT_EQ(window->Session().Countdown(), kTestActiveRetrySeconds);
    EXPECT_EQ(window->lblQATest->text(), "Updating QA Test Results in 5 sec");
    // One tick short of the wait leaves only the second read sent. The next tick sends the third
    // read and hides the testing label.
    Tick(kTestActiveRetrySeconds - 1);
    EXPECT_EQ(Sent(kRead), 2u);
    Tick();
    EXPECT_EQ(Sent(kRead), 3u);
    EXPECT_TRUE(window->lblTestActive->isHidden());
    EXPECT_EQ(Sent(kStartAll), starts) << "no new test before the results are in";
    AnswerResults(2, {Unit(1)});
    // Only a complete answer prints a report and lets the next start test go out.
    EXPECT_EQ(MemoLines()[0].rfind("Serial Number: 2, Tests Ran 2, ", 0), 0u) << MemoLines()[0];
    EXPECT_EQ(Sent(kStartAll), starts + 1);
    EXPECT_TRUE(window->btnTestResults->isEnabled());
}

TEST_F(QaRun, ReadsWhileAPingAwaitsItsReply) {
    // "Get Results" declines during a ping, but a run that did so would never read its cycle.
    SetCycles(2);
    StartAndQueueFirstTest();
    // A disabled Ping button stands for a ping still awaiting its reply.
    window->btnPing->setEnabled(false);
    TickToRead();
    AnswerResults(1, {Unit(1)});
    ExpectRunning();
    EXPECT_EQ(link.Last().code, kStartAll);
}

TEST_F(QaRun, UnsyncedTableAsksFirstAndNoChangesNothing) {
    // Unsynced assignments make Start ask first. Answering No must leave the link, the memo and
    // the window untouched.
    assign->SetSynced(false);
    window->mmoResults->setPlainText("previous report");
    messages.QueueAnswer(kButtonNo);
    Start();
    ASSERT_EQ(messages.Shown().size(), 1u);
    ExpectMessage(messages.Shown()[0], MessageKind::Warning,
                  "ZAV Assignments have been modified\nor not uploaded? Start test Anyway?", 124,
                  60);
    EXPECT_EQ(messages.Shown()[0].buttons, kButtonYes | kButtonNo);
    EXPECT_TRUE(link.Requests().empty());
    EXPECT_EQ(window->mmoResults->toPlainText(), "previous report");
    ExpectIdle();

    // Answering Yes starts the run as usual, beginning with the reset.
    messages.QueueAnswer(kButtonYes);
    Start();
    EXPECT_EQ(messages.Shown().size(), 2u);
    ExpectRunning();
    EXPECT_EQ(link.Last().code, kReset);
}

TEST_F(QaRun, StopWhileWaitingStopsTheCountdownAndKeepsTheReport) {
    StartAndQueueFirstTest();
    Cycle(1, {Unit(1), Unit(2, 3, 1)});
    // One tick into the next countdown, so the timer is running when Stop is pressed.
    Tick();
    ASSERT_TRUE(window->tmrUpdate->isActive());
    const auto report = MemoLines();
    const std::size_t sent = link.Requests().size();

    // Stopping mid-countdown keeps the finished report, does not beep and leaves no timer running
    // to send the read.
    window->btnStartQAT->click();
    ExpectIdle();
    EXPECT_EQ(MemoLines(), report);
    EXPECT_EQ(messages.Beeps(), 0);
    TimerTicks(10);
    EXPECT_EQ(link.Requests().size(), sent);
    EXPECT_EQ(MemoLines(), report);
}

TEST_F(QaRun, RepliesArrivingAfterStopDoNotCarryTheRunOn) {
    struct Case {
        const char* name;
        // Each reach leaves one request out. The run is then stopped, and answer delivers that
        // request's reply or time-out.
        std::function<void(QaRun&)> reach;  // leaves one request of the run unanswered
        std::function<void(QaRun&)> answer;
    };
    const Case cases[] = {
        {"reset answered", [](QaRun& t) { t.Start(); }, [](QaRun& t) { t.Reply({}); }},
        {"reset unanswered", [](QaRun& t) { t.Start(); }, [](QaRun& t) { t.NoReply(); }},
        {"start test answered",
         [](QaRun& t) {
             t.Start();
             t.Reply({});
         },
         [](QaRun& t) {
             t.Reply({1, 0});
         }},
        {"start test unanswered",
         [](QaRun& t) {
             t.Start();
             t.Reply({});
         },
         [](QaRun& t) { t.NoReply(); }},
        {"results answered",
         [](QaRun& t) {
             t.StartAndQueueFirstTest();
             t.TickToRead();
         },
         [](QaRun& t) { t.AnswerResults(1, {Unit(1)}, 0x80); }},
        {"results unanswered",
         [](QaRun& t) {
             t.StartAndQueueFirstTest();
             t.TickToRead();
         },
         [](QaRun& t) { t.NoReply(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.Clear();
        messages.Clear();
        c.reach(*this);
        // The memo is overwritten after reaching the point, so anything a late reply printed or
        // cleared would show.
        window->mmoResults->setPlainText("kept");
        window->btnStartQAT->click();
        const std::size_t sent = link.Requests().size();
        c.answer(*this);
        TimerTicks(10);
        EXPECT_EQ(link.Requests().size(), sent);
        EXPECT_EQ(window->mmoResults->toPlainText(), "kept");
        EXPECT_TRUE(messages.Shown().empty());
        EXPECT_EQ(messages.Beeps(), 0);
        ExpectIdle();
    }
}

TEST_F(QaRun, LateRepliesOfAStoppedRunLeaveTheNextRunAlone) {
    // "Stop Test" then "Start Test" within the reply time-out: the stopped run's request is still
    // out and its answer (or time-out) arrives during the new run, which must go on as if it had
    // never come.
    struct OldRequest {
        const char* name;
        std::function<void(QaRun&)> reach;  // leaves the run's newest request unanswered
        std::function<void(QaRun&, int)> answer;
        std::size_t startsSent;  // start-test requests the stopped run sent
    };
    const OldRequest olds[] = {
        {"reset answered", [](QaRun& t) { t.Start(); },
         [](QaRun& t, int old) { t.Reply({}, 0, old); }, 0},
        {"reset unanswered", [](QaRun& t) { t.Start(); }, [](QaRun& t, int old) { t.NoReply(old); },
         0},
        {"start test answered",
         [](QaRun& t) {
             t.Start();
             t.Reply({});
         },
         [](QaRun& t, int old) {
             t.Reply({7, 0}, 0, old);
         },
         1},
        {"start test unanswered",
         [](QaRun& t) {
             t.Start();
             t.Reply({});
         },
         [](QaRun& t, int old) { t.NoReply(old); }, 1},
        {"results answered, a faulty final set",
         [](QaRun& t) {
             t.StartAndQueueFirstTest();
             t.TickToRead();
         },
         [](QaRun& t, int old) {
             t.Reply(ResultsPayload(HeaderFor(5, 5, 1), {Unit(1, 3, 1)}), 0, old);
         },
         1},
        {"results answered, more to follow",
         [](QaRun& t) {
             t.StartAndQueueFirstTest();
             t.TickToRead();
         },
         [](QaRun& t, int old) {
             t.Reply(ResultsPayload(HeaderFor(5, 5, 1), {Unit(1, 3, 1)}), 0x80, old);
         },
         1},
        {"results, Device still testing",
         [](QaRun& t) {
             t.StartAndQueueFirstTest();
             t.TickToRead();
         },
         [](QaRun& t, int old) {
             t.Reply(ResultsPayload(HeaderFor(0x8005, 5, 1), {Unit(1, 0)}), 0, old);
         },
         1},
        {"results unanswered",
         [](QaRun& t) {
             t.StartAndQueueFirstTest();
             t.TickToRead();
         },
         [](QaRun& t, int old) { t.NoReply(old); }, 1},
    };
    // Where the new run stands when the late answer comes, and how it then carries on to the end
    // of its one cycle.
    struct Stage {
        const char* name;
        std::function<void(QaRun&)> reach;
        std::function<void(QaRun&)> finish;
    };
    const Stage stages[] = {
        {"awaiting its reset", [](QaRun&) {},
         [](QaRun& t) {
             t.Reply({});
             ASSERT_EQ(t.link.Last().code, kStartAll);
             t.Reply({1, 0});
             t.TickToRead();
             t.AnswerResults(1, {Unit(2)});
         }},
        {"awaiting its first start test", [](QaRun& t) { t.Reply({}); },
         [](QaRun& t) {
             t.Reply({1, 0});
             t.TickToRead();
             t.AnswerResults(1, {Unit(2)});
         }},
        {"counting down to its read",
         [](QaRun& t) {
             t.Reply({});
             t.Reply({1, 0});
             t.Tick();
         },
         [](QaRun& t) {
             t.TickToRead();
             t.AnswerResults(1, {Unit(2)});
         }},
        {"awaiting its read",
         [](QaRun& t) {
             t.Reply({});
             t.Reply({1, 0});
             t.TickToRead();
         },
         [](QaRun& t) { t.AnswerResults(1, {Unit(2)}); }},
    };
    SetCycles(1);
    for (const OldRequest& old : olds) {
        for (const Stage& stage : stages) {
            SCOPED_TRACE(std::string(old.name) + ", new run " + stage.name);
            link.Clear();
            messages.Clear();
            window->Session().CountMissed(true);
            old.reach(*this);
            // Index of the stopped run's newest request. Its late reply or time-out is addressed
            // to this request, not to the new run's newest.
            const int oldRequest = static_cast<int>(link.Requests().size()) - 1;
            window->btnStartQAT->click();
            // Stop then Start at once, so the old request is still out when the new run begins.
            Start();
            stage.reach(*this);
            ASSERT_TRUE(window->Qa().Active());

            // A snapshot of everything the late answer could disturb. Each value must be unchanged
            // after it.
            const std::size_t sent = link.Requests().size();
            const QString memo = window->mmoResults->toPlainText();
            const bool timing = window->tmrUpdate->isActive();
            const int countdown = window->Session().Countdown();
            const bool pending = window->Session().Pending();
            const bool testEnabled = window->btnTest->isEnabled();
            const bool getResultsEnabled = window->btnTestResults->isEnabled();
            const bool testActiveShown = window->lblTestActive->isVisible();
            const int retries = window->Qa().RetryCount();

            old.answer(*this, oldRequest);
            EXPECT_EQ(link.Requests().size(), sent) << "the late answer sent a request";
            EXPECT_EQ(window->mmoResults->toPlainText(), memo);
            EXPECT_EQ(window->tmrUpdate->isActive(), timing);
            EXPECT_EQ(window->Session().Countdown(), countdown);
            EXPECT_EQ(window->Session().Pending(), pending);
            EXPECT_EQ(window->btnTest->isEnabled(), testEnabled);
            EXPECT_EQ(window->btnTestResults->isEnabled(), getResultsEnabled);
            EXPECT_EQ(window->lblTestActive->isVisible(), testActiveShown);
            EXPECT_EQ(window->Qa().RetryCount(), retries);
            // A late time-out of the old run's request must not count as a missed reply for the
            // new one.
            EXPECT_EQ(window->Session().MissedCount(), 0);
            EXPECT_TRUE(messages.Shown().empty());
            EXPECT_EQ(messages.Beeps(), 0);
            ExpectRunning();

            // The new run reads its own cycle and ends with its own summary.
            stage.finish(*this);
            const auto lines = MemoLines();
            // The new run's single cycle: four heading lines, one module line and the two end
            // lines.
            ASSERT_EQ(lines.size(), 4u + 1u + 2u);
            EXPECT_EQ(lines[0].rfind("Serial Number: 1, Tests Ran 1, ", 0), 0u) << lines[0];
            EXPECT_EQ(lines[4], "   1           1    2    -10.00  -10.00    OK      0");
            ExpectEndLine("QA Test Finished. There are no modules with faults.");
            EXPECT_EQ(messages.Beeps(), 1);
            EXPECT_TRUE(messages.Shown().empty());
            ExpectIdle();
            // The stopped run's start tests plus exactly one from the new run; a late reply must
            // not start another.
            EXPECT_EQ(Sent(kStartAll), old.startsSent + 1);
        }
    }
}

TEST_F(QaRun, StopWhileReadingLeavesAutomaticUpdatesFree) {
    StartAndQueueFirstTest();
    TickToRead();
    const int qaRead = link.FindLast(kRead);
    ASSERT_TRUE(window->Session().Pending());
    window->btnStartQAT->click();
    // Stopping drops the run's pending read, so the read an automatic update sends next is not
    // blocked.
    EXPECT_FALSE(window->Session().Pending());
    EXPECT_EQ(window->lblDebugPending->text(), "F");

    window->cbxAutoUpdate->setChecked(true);
    window->cbxAutoUpdateClick();
    Tick();
    ASSERT_EQ(Sent(kRead), 2u);
    const int autoRead = link.FindLast(kRead);
    // The stopped run's read times out only now, and this must not end the automatic update's
    // request, which stays pending.
    NoReply(qaRead);  // the run's read times out now: it must not end the update's request
    EXPECT_TRUE(window->Session().Pending());
    Tick();
    Reply(ResultsPayload(HeaderFor(1, 1, 1), {Unit(1)}), 0, autoRead);
    EXPECT_FALSE(window->Session().Pending());
    // The update's own report uses a different heading, with a Delta column at the start.
    EXPECT_EQ(window->Session().Countdown(), 2);  // one period (3) from the request, a tick ago
    EXPECT_EQ(MemoLines()[2].substr(0, 11), "      Delta");
}

TEST_F(QaRun, ResetReplyFailures) {
    // No answer ends the run; an error status is reported and the run waits for "Stop Test".
    Start();
    // An unanswered reset ends the run before any test: an error box and one beep, then idle.
    NoReply();
    ASSERT_EQ(messages.Shown().size(), 1u);
    ExpectMessage(messages.Shown()[0], MessageKind::Error, "Device failed to respond", 110, 50);
    EXPECT_EQ(messages.Beeps(), 1);
    ExpectIdle();

    messages.Clear();
    Start();
    // An error status to the reset shows a warning without a beep and sends no start test. The run
    // stays on until Stop Test is pressed.
    ReplyStatus(4);
    ASSERT_EQ(messages.Shown().size(), 1u);
    ExpectMessage(messages.Shown()[0], MessageKind::Warning, "Device responded with error status 4",
                  115, 50);
    EXPECT_EQ(messages.Beeps(), 0);
    EXPECT_EQ(Sent(kStartAll), 0u);
    ExpectRunning();
    window->btnStartQAT->click();
    ExpectIdle();
}

TEST_F(QaRun, RequestsThatCannotBeSentEndTheRunAndSaySo) {
    // The reset: the engineer is told and the window stays idle.
    window->mmoResults->setPlainText("previous report");
    // Every send fails while this is set. The reset cannot go out, so the engineer gets an error
    // box and the memo is not treated as a run's.
    link.SetSendsFail(true);
    Start();
    ASSERT_EQ(messages.Shown().size(), 1u);
    ExpectMessage(messages.Shown()[0], MessageKind::Error,
                  "Could not send the reset results command. QA Test not started.", 110, 50);
    EXPECT_EQ(messages.Beeps(), 1);
    ExpectIdle();
    link.SetSendsFail(false);

    struct Case {
        const char* name;
        std::function<void(QaRun&)> reach;  // the reply that will want to send
        std::function<void(QaRun&)> reply;
        const char* line;
    };
    const Case cases[] = {
        {"first test", [](QaRun& t) { t.Start(); }, [](QaRun& t) { t.Reply({}); },
         "Could not send the start test command. Test Terminated!"},
        {"retry of a start test",
         [](QaRun& t) {
             t.Start();
             t.Reply({});
         },
         [](QaRun& t) { t.NoReply(); },
         // The Device was not the one that failed: the retry never went out.
         "Could not send the start test command. Test Terminated!"},
        {"next cycle's test",
         [](QaRun& t) {
             t.StartAndQueueFirstTest();
             t.TickToRead();
         },
         [](QaRun& t) { t.AnswerResults(1, {Unit(1)}); },
         "Could not send the start test command. Test Terminated!"},
        {"repeat of a read",
         [](QaRun& t) {
             t.StartAndQueueFirstTest();
             t.TickToRead();
         },
         [](QaRun& t) { t.NoReply(); },
         "Device failed to respond to read results command. Test Terminated!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.Clear();
        messages.Clear();
        c.reach(*this);
        link.SetSendsFail(true);
        c.reply(*this);
        link.SetSendsFail(false);
        ExpectEndLine(c.line);
        EXPECT_EQ(messages.Beeps(), 1);
        EXPECT_FALSE(window->Session().Pending());
        ExpectIdle();
    }
    // A page that cannot be asked for ends the result set with what was printed.
    link.Clear();
    SetCycles(1);
    StartAndQueueFirstTest();
    TickToRead();
    link.SetSendsFail(true);
    // The second page cannot be asked for, so the set ends with page one's report. Its faulty
    // module is counted in the summary.
    AnswerResults(1, {Unit(1, 3, 1)}, 0x80);
    link.SetSendsFail(false);
    ExpectEndLine("QA Test Finished. There are 1 modules with faults.");
}

TEST_F(QaRun, NewRunGetsItsRetriesAgainAfterARunEndedByThem) {
    StartAndQueueFirstTest();
    TickToRead();
    // Four missed reads end the run after using all its retries.
    for (int i = 0; i < 4; ++i) NoReply();
    ASSERT_FALSE(window->Qa().Active());
    messages.Clear();
    Start();
    Reply({});
    // The new run starts with its retry count afresh, so one missing reply is retried without a
    // beep.
    NoReply();  // the first start test of the new run is retried, not terminated
    EXPECT_TRUE(window->Qa().Active());
    EXPECT_EQ(link.Last().code, kStartAll);
    EXPECT_EQ(messages.Beeps(), 0);
}

// Runs with the session log file in a temporary directory, so each test writes a fresh file that
// the directory removes with it.
class QaRunLog : public QaRun {
protected:
    void SetUp() override {
        QaRun::SetUp();
        ASSERT_TRUE(dir.isValid());
        window->Session().SetLogFileName(dir.filePath("qa.txt"));
    }
    // Each logged report begins with its serial line, so counting serial lines counts reports. A
    // missing file counts as none.
    int LoggedReports() const {
        QFile file(window->Session().LogFileName());
        if (!file.open(QIODevice::ReadOnly)) return 0;
        return static_cast<int>(file.readAll().count("Serial Number: "));
    }
    QByteArray Log() const {
        QFile file(window->Session().LogFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(QaRunLog, EachCycleByTheLogModeAndTheLastReportAlways) {
    struct Case {
        const char* name;
        bool all, faultsOnly;
        // With log all, every report is logged (3). With faults only, the second and last are
        // logged (2). With neither, only the last (1). The last report is logged whatever the
        // mode.
        int logged;  // of three cycles, the second with a fault on its first page
    };
    const Case cases[] = {
        {"log all", true, false, 3},
        {"faults only", false, true, 2},
        {"neither", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is removed before each case so its count starts from zero.
        QFile::remove(window->Session().LogFileName());
        link.Clear();
        window->mmFileLogAll->setChecked(c.all);
        window->mmFileFaultsOnly->setChecked(c.faultsOnly);
        SetCycles(3);
        StartAndQueueFirstTest();
        Cycle(1, {Unit(1)});
        TickToRead();
        // The second cycle's fault is on page one and page two is clean, so faults-only logging
        // must judge the whole set.
        AnswerResults(2, {Unit(1, 3, 1)}, 0x80);
        AnswerResults(2, {Unit(2)});
        ASSERT_EQ(link.Last().code, kStartAll);
        Reply({3, 0});
        Cycle(3, {Unit(1, 2, 1)});
        ASSERT_FALSE(window->Qa().Active());
        EXPECT_EQ(LoggedReports(), c.logged);
        // The summary and then three CRLF pairs end the log. The summary counts Unit(1, 2, 1) of
        // the last set.
        EXPECT_TRUE(
            Log().endsWith("QA Test Finished. There are 1 modules with faults.\r\n\r\n\r\n"))
            << Log().right(80).toStdString();
    }
}

TEST_F(QaRunLog, FailureLineIsLogged) {
    window->mmFileLogAll->setChecked(false);
    window->mmFileFaultsOnly->setChecked(false);
    StartAndQueueFirstTest();
    Cycle(1, {Unit(1)});
    TickToRead();
    AnswerResults(2, {Unit(1)});
    // The third start test: the first went out at start, the second after cycle 1 and this one
    // after cycle 2's results.
    ReplyStatus(2);  // on the third start test
    // With both log modes off, one report still reaches the log, followed by the failure line.
    EXPECT_EQ(LoggedReports(), 1);
    EXPECT_TRUE(Log().endsWith(
        "\r\n\r\nDevice responded with error status 2 to start test command. Test Terminated!"
        "\r\n\r\n\r\n"))
        << Log().toStdString();
}

}  // namespace
