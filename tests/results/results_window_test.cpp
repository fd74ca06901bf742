// "Get Results", the printed report with its pages, statistics, and "Reset Results".
#include "tests/results/results_window.h"
#include <QCoreApplication>
#include <QEvent>

#include "core/results/results_report.h"

namespace {

using Results = ResultsWindowTest;
using Bytes = std::vector<std::uint8_t>;

// Reading i is -1280 - 64*i, which the report prints as -10.00, -10.50 and so on, half a dBu per
// step. The second OkRecord argument, 1, 2, ..., appears in the Branch column.
std::vector<ResultRecord> Records(std::size_t n, std::uint8_t code = 2) {
    std::vector<ResultRecord> records;
    for (std::size_t i = 0; i < n; ++i) {
        ResultRecord r = OkRecord(static_cast<std::int16_t>(-1280 - 64 * static_cast<int>(i)),
                                  static_cast<std::uint8_t>(i + 1));
        r.unfilteredCode = code;
        records.push_back(r);
    }
    return records;
}

// A manual read sends 0x0C0A to 0xFFDD with flags 2 and a four-byte all-zero payload, that is
// start index 0 and no filter. It hides the test-active label and disables the button until the
// reply arrives.
TEST_F(Results, GetResultsPrintsTheReport) {
    window->lblTestActive->show();
    window->btnTestResults->click();
    ASSERT_EQ(link.Requests().size(), 1u);
    EXPECT_EQ(link.Last().code, 0x0C0A);
    EXPECT_EQ(link.Last().target, 0xFFDD);
    EXPECT_EQ(link.Last().flags, 2);
    EXPECT_EQ(link.Last().payload, Bytes(4, 0));
    EXPECT_TRUE(window->lblTestActive->isHidden());
    EXPECT_FALSE(window->btnTestResults->isEnabled());

    // The reply replaces this text rather than appending to it: "old report" is absent from the
    // expected lines.
    window->mmoResults->setPlainText("old report");
    ResultsHeader header = HeaderFor(5, 2, 2);
    header.date = 0x5D87;
    header.time = 0x6DBD;
    const auto records = Records(2);
    Reply(ResultsPayload(header, records));
    const std::vector<std::string> expected = {
        "Serial Number: 5, Tests Ran 2, Last at 2026/12/07 13:45:58",
        "",
        "      Delta Chan Branch Set Lvl Reading  Unfiltered    Filtered    Num   Mean  StdDev",
        "Item   Time  ID   Num    (dBu)   (dBu)  Result Flts  Result Flts  Tests  (dBu)  (dBu)",
        "   1   1.00   1    1    -10.00  -10.00    OK      0    OK      0",
        "   2   1.00   1    2    -10.50  -10.50    OK      0    OK      0",
    };
    EXPECT_EQ(MemoLines(), expected);
    EXPECT_TRUE(window->btnTestResults->isEnabled());
    EXPECT_TRUE(messages.Shown().empty());
    // The header's count of 2 is met by two records and the "more" flag is clear, so the set ends
    // without a second request.
    EXPECT_EQ(Sent(0x0C0A), 1u);
}

// Channel index 3 and branch index 5 follow the four zero bytes of the start index as two extra
// bytes.
TEST_F(Results, FilterOnOneChannelSendsChannelAndBranch) {
    window->cbxChan->setCurrentIndex(3);
    window->cbxChanSelect();
    window->cbxBranch->setCurrentIndex(5);
    window->btnTestResultsClick();
    EXPECT_EQ(link.Last().payload, (Bytes{0, 0, 0, 0, 3, 5}));
}

// Worked paging: page 1 holds 2 records with flag 0x80, so the next request starts at index 2.
// Page 2 announces 5 but holds 3, so 2 + 3 = 5 and the next request starts at 5. Page 3 announces
// 1 and holds 1, so no further request is sent.
TEST_F(Results, PagesAreFetchedUntilTheLastAndNumberedOn) {
    window->cbxChan->setCurrentIndex(2);
    window->cbxBranch->setCurrentIndex(4);
    window->btnTestResultsClick();
    // First page: the reply says more follow.
    Reply(ResultsPayload(HeaderFor(7, 1, 2), Records(2)), 0x80);
    ASSERT_EQ(link.Requests().size(), 2u);
    EXPECT_EQ(link.Last().payload, (Bytes{0, 0, 2, 0, 2, 4}));  // from index 2, same filter
    EXPECT_FALSE(window->btnTestResults->isEnabled());
    // Second page: the header announces more records than the payload holds.
    Reply(ResultsPayload(HeaderFor(7, 1, 5), Records(3)));
    ASSERT_EQ(link.Requests().size(), 3u);
    EXPECT_EQ(link.Last().payload, (Bytes{0, 0, 5, 0, 2, 4}));
    Reply(ResultsPayload(HeaderFor(7, 1, 1), Records(1)));
    EXPECT_EQ(link.Requests().size(), 3u);
    const auto lines = MemoLines();
    // Four heading lines (serial, blank, two column headings) followed by six records, numbered 1
    // to 6 across all three pages.
    ASSERT_EQ(lines.size(), 4u + 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(lines[4 + i].substr(0, 4), std::string(3, ' ') + std::to_string(i + 1));
    EXPECT_TRUE(window->btnTestResults->isEnabled());
}

// The next page cannot be sent, so the set ends with what has arrived: 4 heading lines plus 2
// records, and the button comes back.
TEST_F(Results, PageThatCannotBeRequestedEndsTheSet) {
    window->btnTestResultsClick();
    link.SetSendsFail(true);
    Reply(ResultsPayload(HeaderFor(7, 1, 2), Records(2)), 0x80);
    EXPECT_EQ(MemoLines().size(), 6u);
    EXPECT_TRUE(window->btnTestResults->isEnabled());
}

// Four records are announced but none arrive. Asking again from index 0 would repeat the same
// request, so the set ends here.
TEST_F(Results, PageWithoutRecordsDoesNotAskAgainForTheSameIndex) {
    window->btnTestResultsClick();
    Reply(ResultsPayload(HeaderFor(7, 1, 4), {}));  // four announced, none present
    EXPECT_EQ(link.Requests().size(), 1u);
    EXPECT_TRUE(window->btnTestResults->isEnabled());
}

// A reply too short for a header keeps the old text and appends the notice below it.
TEST_F(Results, IncompleteHeaderIsAppendedToTheMemo) {
    window->mmoResults->setPlainText("kept");
    window->btnTestResultsClick();
    Reply({1, 2, 3});
    EXPECT_EQ(MemoLines(), (std::vector<std::string>{"kept", "Incomplete Response Header"}));
    EXPECT_TRUE(window->btnTestResults->isEnabled());
}

// Serial 0x8005 shows the label and prints as 5, so the high bit marks a test in progress and is
// left out of the printed serial.
TEST_F(Results, TestInProgressShowsTheLabelUntilTheNextRequest) {
    window->btnTestResultsClick();
    Reply(ResultsPayload(HeaderFor(0x8005, 4, 1), Records(1)));
    EXPECT_FALSE(window->lblTestActive->isHidden());
    EXPECT_EQ(MemoLines()[0].substr(0, 17), "Serial Number: 5,");
    window->btnTestResultsClick();
    EXPECT_TRUE(window->lblTestActive->isHidden());
}

// A missing reply brings an Error box and an error status brings a Warning naming the status. Both
// boxes are placed 100 px left and 50 px up from the window's centre, and the button comes back
// either way.
TEST_F(Results, FailuresOfARequestedReadAreShown) {
    window->btnTestResultsClick();
    NoReply();
    window->btnTestResultsClick();
    ReplyStatus(9);
    ASSERT_EQ(messages.Shown().size(), 2u);
    ExpectMessage(messages.Shown()[0], MessageKind::Error, "Device failed to respond", 100, 50);
    ExpectMessage(messages.Shown()[1], MessageKind::Warning, "Device responded with error status 9",
                  100, 50);
    EXPECT_TRUE(window->btnTestResults->isEnabled());
}

// With the ping button disabled while the ping awaits its reply, neither Get Results nor Reset
// Results sends a request or shows a box.
TEST_F(Results, DeclinedWhilePingAwaitsItsReply) {
    window->btnPing->setEnabled(false);
    window->btnTestResultsClick();
    window->btnFlushResultsClick();
    EXPECT_TRUE(link.Requests().empty());
    EXPECT_TRUE(messages.Shown().empty());
}

// Worked statistics: -10.00 and -10.50 give a mean of -10.250 and a sample standard deviation of
// sqrt(2*0.25²/1) = 0.354. A record line without statistics columns is 64 characters long.
TEST_F(Results, StatisticsFollowTestsAndTrackingMenu) {
    auto read = [this](std::uint16_t serial, std::int16_t reading) {
        window->btnTestResultsClick();
        Reply(ResultsPayload(HeaderFor(serial, serial, 1), {OkRecord(reading)}));
        return MemoLines().back();
    };
    read(1, -1280);
    EXPECT_EQ(read(2, -1344),
              "   1   1.00   1    1    -10.50  -10.50    OK      0    OK      0"
              "     2 -10.250  0.354");
    EXPECT_EQ(read(2, -1344).substr(64), "     2 -10.250  0.354");  // same test: nothing added

    window->mmTrackStatistics->trigger();  // off: no columns, no headings, nothing fed
    EXPECT_EQ(read(3, 0).size(), 64u);
    EXPECT_EQ(MemoLines()[2], "      Delta Chan Branch Set Lvl Reading  Unfiltered    Filtered");
    window->mmTrackStatistics->trigger();
    // The reading 0 was taken while tracking was off and was never fed. So the three values are
    // -10.00, -10.50 and -10.50, giving a mean of -10.333 and a standard deviation of 0.289.
    EXPECT_EQ(read(4, -1344).substr(64), "     3 -10.333  0.289");

    window->mmResetStatistics->trigger();
    EXPECT_EQ(read(4, -1344).size(), 64u);  // LastSerial cleared too: this one feeds again
    // Two readings of -10.50 give a mean of -10.500 and a deviation of 0.000.
    EXPECT_EQ(read(5, -1344).substr(64), "     2 -10.500  0.000");
}

TEST_F(Results, EveryPageOfAResultSetFeedsTheStatisticsOnce) {
    // Two pages of two records; the set's serial counts as read only after its last page.
    auto read = [this](std::uint16_t serial, std::int16_t reading) {
        window->btnTestResultsClick();
        const std::vector<ResultRecord> page = {OkRecord(reading, 1), OkRecord(reading, 2)};
        Reply(ResultsPayload(HeaderFor(serial, serial, 2), page), 0x80);
        Reply(ResultsPayload(HeaderFor(serial, serial, 2), page));
        std::vector<std::string> columns;
        const auto lines = MemoLines();
        for (std::size_t i = 4; i < lines.size(); ++i)
            columns.push_back(lines[i].size() > 64 ? lines[i].substr(64) : std::string());
        return columns;
    };
    // The first set has only one value, so none of its four record lines carries columns.
    EXPECT_EQ(read(1, -1280), std::vector<std::string>(4, ""));
    const std::vector<std::string> two(4, "     2 -10.250  0.354");
    // Every record line on both pages shows a count of 2, one value per set, so the second page
    // did not feed the statistics again.
    EXPECT_EQ(read(2, -1344), two);
    EXPECT_EQ(read(2, -1000), two);  // the same test read again adds nothing on any page
}

TEST_F(Results, ResetResultsAsksThenSendsWithoutReplyAndClearsStatistics) {
    // One value and a last serial are seeded so the reset's clearing can be seen.
    window->Session().Stats().UpdateStatistics(0, -1.0, true);
    window->Session().Stats().LastSerial = 3;
    window->mmoResults->setPlainText("report");

    messages.QueueAnswer(kButtonNo);
    window->btnFlushResults->click();
    ASSERT_EQ(messages.Shown().size(), 1u);
    ExpectMessage(messages.Shown()[0], MessageKind::Confirmation,
                  "Reset all test results and fault counts?", 130, 50);
    // Answering No sends nothing and keeps the statistics.
    EXPECT_EQ(messages.Shown()[0].buttons, kButtonYes | kButtonNo);
    EXPECT_TRUE(link.Requests().empty());
    EXPECT_EQ(window->Session().Stats().LastSerial, 3);

    messages.QueueAnswer(kButtonYes);
    window->btnFlushResults->click();
    ASSERT_EQ(link.Requests().size(), 1u);
    EXPECT_EQ(link.Last().code, 0x0C0B);
    EXPECT_EQ(link.Last().target, 0xFFDD);
    EXPECT_EQ(link.Last().flags, 0);
    // Yes sends 0x0C0B with flags 0 and no payload.
    EXPECT_TRUE(link.Last().payload.empty());
    EXPECT_EQ(window->Session().Stats().LastSerial, 0);
    EXPECT_EQ(window->Session().Stats().UpdateStatistics(0, 0, false)->count, 0);
    // The reset clears the statistics and the last serial but leaves the report box untouched.
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"report"});
}

TEST_F(Results, QaRunRoutesRepliesToItsOwnHandlers) {
    // During a run the start-test and results replies belong to the run, not to the manual
    // report: no queued-serial message and no report.
    window->Qa().SetActive(true);
    window->btnTestClick();
    // A two-byte start-test reply, taken here by the run's own handler.
    Reply({5, 0});
    window->btnTestResultsClick();
    Reply(ResultsPayload(HeaderFor(1, 1, 1), Records(1)));
    EXPECT_TRUE(messages.Shown().empty());
    for (const std::string& line : MemoLines())
        EXPECT_EQ(line.find("Delta"), std::string::npos) << line;
    EXPECT_EQ(Sent(0x0C01), 2u);  // the run went on to its next test, which holds "Test"
    EXPECT_TRUE(window->btnTestResults->isEnabled());
    // Clicking the start button while the run is active stops it and enables the manual Test
    // button again.
    window->btnStartQATClick(window->btnStartQAT);  // stop
    EXPECT_FALSE(window->Qa().Active());
    EXPECT_TRUE(window->btnTest->isEnabled());
}

TEST_F(Results, QaControlsStartIdle) {
    // Before any run: the idle caption, bold font and tooltip; the test group and auto-update are
    // enabled, the timer is stopped and the QA label is hidden.
    EXPECT_EQ(window->btnStartQAT->text(), "Start Test");
    EXPECT_TRUE(window->btnStartQAT->font().bold());
    EXPECT_EQ(window->btnStartQAT->toolTip(), "Start Quality Assurance Test");
    EXPECT_TRUE(window->gbxTest->isEnabled());
    EXPECT_TRUE(window->cbxAutoUpdate->isEnabled());
    EXPECT_FALSE(window->tmrUpdate->isActive());
    EXPECT_TRUE(window->lblQATest->isHidden());
}

}  // namespace

// The box draws once per result set, not once per page: a set of three pages is painted when the
// last one is in (and a set cut short by a silent Device when its reading ends).
class PaintCounter final : public QObject {
public:
    int paints = 0;
    // Counts paints on the viewport and returns the base filter's answer, so painting itself goes
    // on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(Results, TheReportIsDrawnOncePerResultSetNotPerPage) {
    PaintCounter counter;
    window->mmoResults->viewport()->installEventFilter(&counter);
    // Several passes let queued paint events be delivered before the counter is read.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    for (const bool silentAtTheEnd : {false, true}) {
        SCOPED_TRACE(silentAtTheEnd ? "last page unanswered" : "every page answered");
        window->btnTestResultsClick();
        settle();
        // Paints caused by the click itself are not counted.
        counter.paints = 0;
        Reply(ResultsPayload(HeaderFor(7, 1, 2), Records(2)), 0x80);
        settle();
        Reply(ResultsPayload(HeaderFor(7, 1, 5), Records(3)), 0x80);
        settle();
        EXPECT_EQ(counter.paints, 0) << "drawn while pages were still coming";
        if (silentAtTheEnd) {
            // The unanswered last page ends the set. Its error box is dropped from the scripted
            // messages before the next pass.
            NoReply();
            messages.Clear();
        } else {
            Reply(ResultsPayload(HeaderFor(7, 1, 1), Records(1)));
        }
        settle();
        EXPECT_GE(counter.paints, 1) << "not drawn when the set ended";
        // Updates must be on again after either ending, or no later report would be painted.
        EXPECT_TRUE(window->mmoResults->updatesEnabled());
    }
}
