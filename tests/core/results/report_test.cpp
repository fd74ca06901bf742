// The fixed-width results report: headings, record lines, page splitting and numbering.
#include <gtest/gtest.h>

#include <string>

#include "core/results/results_report.h"
#include "tests/core/results/results_payload.h"

namespace {

// The tracking headings have four lines with an empty second line. The mean prints with three
// decimals and the standard deviation of sqrt(0.01 / 4) prints as 0.050.
TEST(ResultsReport, ExampleLineWithStatisticsLinesUpUnderTrackingHeadings) {
    StatEntry stats;
    stats.count = 5;
    stats.mean = -10.2;
    stats.sumSquares = 0.01;  // standard deviation sqrt(0.01 / 4) = 0.05
    ResultsHeader header;
    const auto headings = FormatReportHeadings(header, true);
    ASSERT_EQ(headings.size(), 4u);
    EXPECT_EQ(headings[1], "");
    EXPECT_EQ(
        headings[2],
        "      Delta Chan Branch Set Lvl Reading  Unfiltered    Filtered    Num   Mean  StdDev");
    EXPECT_EQ(
        headings[3],
        "Item   Time  ID   Num    (dBu)   (dBu)  Result Flts  Result Flts  Tests  (dBu)  (dBu)");
    EXPECT_EQ(
        FormatReportLine(1, ExampleRecord(), &stats),
        "   1  12.50   3    7    -10.00  -10.25    OK      0    OK      2     5 -10.200  0.050");
}

TEST(ResultsReport, HeadingsWithoutTrackingStopAfterFilteredColumns) {
    ResultsHeader header;
    header.serialWord = 0x8005;  // test in progress: the serial prints without bit 15
    header.testsRan = 12;
    header.date = 0x5D87;  // 2026-12-07
    header.time = 0x6DBD;  // 13:45:58
    const auto headings = FormatReportHeadings(header, false);
    ASSERT_EQ(headings.size(), 4u);
    EXPECT_EQ(headings[0], "Serial Number: 5, Tests Ran 12, Last at 2026/12/07 13:45:58");
    EXPECT_EQ(headings[2], "      Delta Chan Branch Set Lvl Reading  Unfiltered    Filtered");
    EXPECT_EQ(headings[3], "Item   Time  ID   Num    (dBu)   (dBu)  Result Flts  Result Flts");
    // An all-zero header still prints a full line: year 1980, month and day 00, and the hour
    // padded with a blank to " 0".
    EXPECT_EQ(FormatSerialLine(ResultsHeader{}),
              "Serial Number: 0, Tests Ran 0, Last at 1980/00/00  0:00:00");
}

TEST(ResultsReport, RecordLineVariants) {
    struct Case {
        const char* name;
        void (*change)(ResultRecord&);
        const char* line;
    };
    // Code 7 prints blanks and code 0 prints UNKNWN. A filtered count of 65535 fills its column
    // and joins the FAULT+ word with no blank.
    const Case cases[] = {
        {"plain", [](ResultRecord&) {},
         "   1  12.50   3    7    -10.00  -10.25    OK      0    OK      2"},
        {"no set level", [](ResultRecord& r) { r.setLevel = kNoLevel; },
         "   1  12.50   3    7    NO SET  -10.25    OK      0    OK      2"},
        {"no reading", [](ResultRecord& r) { r.reading = kNoLevel; },
         "   1  12.50   3    7    -10.00  UNKNWN    OK      0    OK      2"},
        {"code 7 and code 0",
         [](ResultRecord& r) {
             r.unfilteredCode = 7;
             r.filteredCode = 0;
         },
         "   1  12.50   3    7    -10.00  -10.25            0  UNKNWN    2"},
        {"faults and wide counts",
         [](ResultRecord& r) {
             r.unfilteredCode = 3;
             r.filteredCode = 4;
             r.unfilteredFaults = 123;
             r.filteredFaults = 65535;
         },
         "   1  12.50   3    7    -10.00  -10.25  FAULT-  123  FAULT+65535"},
        {"set code and positive levels",
         [](ResultRecord& r) {
             // 3200 / 128 = 25.00 and 64 / 128 = 0.50, so positive levels print with no sign. Code
             // 1 prints SET in both result columns.
             r.setLevel = 3200;
             r.reading = 64;
             r.unfilteredCode = 1;
             r.filteredCode = 1;
         },
         "   1  12.50   3    7     25.00    0.50   SET      0   SET      2"},
    };
    for (const Case& c : cases) {
        ResultRecord record = ExampleRecord();
        c.change(record);
        EXPECT_EQ(FormatReportLine(1, record, nullptr), c.line) << c.name;
    }
}

// The statistics columns appear only from two samples up. One sample or an empty StatEntry gives
// the same line as passing no statistics at all.
TEST(ResultsReport, StatisticsColumnsNeedTwoSamples) {
    StatEntry one;
    one.count = 1;
    one.mean = -10.0;
    const std::string plain = FormatReportLine(1, ExampleRecord(), nullptr);
    EXPECT_EQ(FormatReportLine(1, ExampleRecord(), &one), plain);
    const StatEntry none;
    EXPECT_EQ(FormatReportLine(1, ExampleRecord(), &none), plain);
}

TEST(ResultsReport, PageSplitAcrossRepliesKeepsNumbering) {
    // The Device announces 40 records but the reply holds 33: print 33, then ask from index 33.
    std::vector<ResultRecord> first(33, ExampleRecord());
    ResultsHeader header = HeaderFor(9, 3, 40);
    auto payload = ResultsPayload(header, first);
    ResultStatistics stats;
    // A header that announces more records than the bytes hold marks the page truncated, and
    // rendering turns that into moreFollows.
    const ResultsPage page1 = ParseResultsPage(payload.data(), static_cast<int>(payload.size()));
    EXPECT_TRUE(page1.truncated);
    const RenderedPage out1 = RenderResultsPage(page1, 0, false, false, stats);
    EXPECT_TRUE(out1.clearMemo);
    ASSERT_EQ(out1.lines.size(), 4u + 33u);
    EXPECT_EQ(out1.lines[4].substr(0, 4), "   1");
    EXPECT_EQ(out1.lines.back().substr(0, 4), "  33");
    EXPECT_TRUE(out1.moreFollows);
    EXPECT_EQ(out1.recordsPrinted, 33);

    std::vector<ResultRecord> second(7, ExampleRecord());
    payload = ResultsPayload(HeaderFor(9, 3, 7), second);
    const ResultsPage page2 = ParseResultsPage(payload.data(), static_cast<int>(payload.size()));
    // Start index 33 numbers this page from 34 to 40. A non-zero start also keeps the memo, so the
    // lines land under the headings already printed.
    const RenderedPage out2 = RenderResultsPage(page2, 33, false, false, stats);
    EXPECT_FALSE(out2.clearMemo);  // appended under the first page's headings
    ASSERT_EQ(out2.lines.size(), 7u);
    EXPECT_EQ(out2.lines.front().substr(0, 4), "  34");
    EXPECT_EQ(out2.lines.back().substr(0, 4), "  40");
    EXPECT_FALSE(out2.moreFollows);
}

TEST(ResultsReport, MoreFollowsFlagOfTheReplyAsksForTheNextPage) {
    auto payload =
        ResultsPayload(HeaderFor(1, 1, 3), std::vector<ResultRecord>(3, ExampleRecord()));
    // 52 bytes are a 10-byte header plus three 14-byte records, so this page is complete.
    // moreFollows then comes only from the reply's flag in the third argument.
    ASSERT_EQ(payload.size(), 52u);
    ResultStatistics stats;
    const ResultsPage page = ParseResultsPage(payload.data(), 52);
    EXPECT_FALSE(page.truncated);
    EXPECT_EQ(page.records.size(), 3u);
    EXPECT_FALSE(RenderResultsPage(page, 0, false, false, stats).moreFollows);
    EXPECT_TRUE(RenderResultsPage(page, 0, true, false, stats).moreFollows);
}

TEST(ResultsReport, ShortPayloads) {
    const auto full = ResultsPayload(HeaderFor(1, 1, 1), {ExampleRecord()});  // 24 bytes
    struct Case {
        int length;
        bool headerComplete;
        std::size_t records;
        bool truncated;
    };
    // Header and record sizes: up to 9 bytes the header is incomplete. At 10 the header is whole
    // but the one announced record is missing. At 23 the partial record is dropped. Only at 24 =
    // 10 + 14 is the record complete and the page not truncated.
    const Case cases[] = {
        {0, false, 0, false}, {9, false, 0, false}, {10, true, 0, true},
        {23, true, 0, true},  {24, true, 1, false},
    };
    ResultStatistics stats;
    for (const Case& c : cases) {
        const ResultsPage page = ParseResultsPage(full.data(), c.length);
        EXPECT_EQ(page.headerComplete, c.headerComplete) << c.length;
        EXPECT_EQ(page.records.size(), c.records) << c.length;
        EXPECT_EQ(page.truncated, c.truncated) << c.length;
        if (!c.headerComplete) {
            // The memo is kept and the line appended, also on a first page.
            const RenderedPage out = RenderResultsPage(page, 0, false, true, stats);
            EXPECT_FALSE(out.clearMemo);
            EXPECT_EQ(out.lines, std::vector<std::string>{"Incomplete Response Header"});
            EXPECT_FALSE(out.moreFollows);
        }
    }
}

TEST(ResultsReport, FaultTallyCountsUnfilteredFaultCodes) {
    std::vector<ResultRecord> records(5, ExampleRecord());
    // Codes 3 and 4 in the unfiltered result count toward the tally, giving 2.
    records[1].unfilteredCode = 3;
    records[2].unfilteredCode = 4;
    records[3].filteredCode = 3;  // a filtered fault alone does not count
    auto payload = ResultsPayload(HeaderFor(1, 1, records.size()), records);
    ResultStatistics stats;
    const ResultsPage page = ParseResultsPage(payload.data(), static_cast<int>(payload.size()));
    EXPECT_EQ(RenderResultsPage(page, 0, false, false, stats).faults, 2);
}

}  // namespace
