// The QA run's per-module report and the lines that end a run.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "core/results/qa_report.h"
#include "tests/core/results/results_payload.h"

namespace {

// Channel 3, branch 7, set level -10.00, reading -10.25, OK, no faults; delta time and filtered
// columns set to values that must not show.
ResultRecord Record() {
    ResultRecord r = ExampleRecord();
    // The filtered code and count are set to values no expected line contains, so a QA line that
    // leaked the filtered columns would fail every case below.
    r.filteredCode = 4;
    r.filteredFaults = 9;
    return r;
}

// The serial, test count, date and time share the first heading line. An all-zero header prints
// its date as 1980/00/00 in report_test, so the packed date word counts years from 1980.
TEST(QAReport, HeadingsWithAndWithoutStatistics) {
    ResultsHeader header;
    header.serialWord = 0x0011;
    header.testsRan = 3;
    header.date = 0x5D87;  // 2026-12-07
    header.time = 0x6DBD;  // 13:45:58
    const auto plain = FormatQAReportHeadings(header, false);
    const std::vector<std::string> expected = {
        "Serial Number: 17, Tests Ran 3, Last at 2026/12/07 13:45:58",
        "",
        "     Module Chan Branch Set Lvl Reading   Last  Num",
        "Item Address  ID   Num    (dBu)   (dBu)  Result Flts",
    };
    EXPECT_EQ(plain, expected);
    // Turning statistics on keeps the same four lines and only appends the three statistics
    // columns to the two column-heading lines.
    const auto tracking = FormatQAReportHeadings(header, true);
    ASSERT_EQ(tracking.size(), 4u);
    EXPECT_EQ(tracking[2], expected[2] + "    Num   Mean  StdDev");
    EXPECT_EQ(tracking[3], expected[3] + "  Tests  (dBu)  (dBu)");
}

TEST(QAReport, RecordLineVariants) {
    StatEntry five;
    five.count = 5;
    five.mean = -10.2;
    five.sumSquares = 0.01;  // standard deviation sqrt(0.01 / 4) = 0.05
    StatEntry one;
    one.count = 1;
    one.mean = -10.25;
    struct Case {
        const char* name;
        unsigned item;
        void (*change)(ResultRecord&);
        // The address is optional so that "no assignment" is different from address 0. Nullopt
        // prints eight blanks, while 0 prints as a right-aligned 0.
        std::optional<std::uint32_t> address;
        const StatEntry* stats;
        const char* line;
    };
    // In the widest-address case, item 336 fills its four columns and 16777215 fills all eight
    // address columns, so the two values touch with no blank between them.
    const Case cases[] = {
        {"assigned unit", 1, [](ResultRecord&) {}, 1001u, nullptr,
         "   1    1001   3    7    -10.00  -10.25    OK      0"},
        {"no assignment: eight blanks", 1, [](ResultRecord&) {}, std::nullopt, nullptr,
         "   1           3    7    -10.00  -10.25    OK      0"},
        {"address 0 is still an assignment", 12, [](ResultRecord&) {}, 0u, nullptr,
         "  12       0   3    7    -10.00  -10.25    OK      0"},
        {"widest address", 336, [](ResultRecord&) {}, 0xFFFFFFu, nullptr,
         " 33616777215   3    7    -10.00  -10.25    OK      0"},
        {"with statistics", 1, [](ResultRecord&) {}, 1001u, &five,
         "   1    1001   3    7    -10.00  -10.25    OK      0     5 -10.200  0.050"},
        {"one sample shows no statistics", 1, [](ResultRecord&) {}, 1001u, &one,
         "   1    1001   3    7    -10.00  -10.25    OK      0"},
        {"no set level, no reading", 2,
         [](ResultRecord& r) {
             // kNoLevel in both levels prints NO SET and UNKNWN, and result code 0 prints UNKNWN
             // in the result column.
             r.setLevel = kNoLevel;
             r.reading = kNoLevel;
             r.unfilteredCode = 0;
         },
         std::nullopt, nullptr, "   2           3    7    NO SET  UNKNWN  UNKNWN    0"},
        {"fault with its count", 3,
         [](ResultRecord& r) {
             // Levels count in 1/128 dBu, so -640 reads as -5.00. Code 4 prints FAULT+, and a
             // five-digit fault count fills its column and runs straight on from the word.
             r.reading = -640;
             r.unfilteredCode = 4;
             r.unfilteredFaults = 12345;
         },
         2047u, nullptr, "   3    2047   3    7    -10.00   -5.00  FAULT+12345"},
        {"unknown code prints blanks", 4,
         [](ResultRecord& r) {
             // Code 9 has no result word and prints blanks. Channel 16 and branch 40 show how
             // two-digit ids line up in their columns.
             r.unfilteredCode = 9;
             r.channel = 16;
             r.branch = 40;
         },
         std::nullopt, nullptr, "   4          16   40    -10.00  -10.25            0"},
    };
    // Each case starts from a fresh Record(), so one case's changes never carry into the next, and
    // the case name is printed when a line differs.
    for (const Case& c : cases) {
        ResultRecord record = Record();
        c.change(record);
        EXPECT_EQ(FormatQAReportLine(c.item, record, c.address, c.stats), c.line) << c.name;
    }
}

// Values are right-aligned under the unit heading line. For each heading, the last character of
// its field must be non-blank and the character after it blank.
TEST(QAReport, ColumnsEndUnderTheirHeadings) {
    StatEntry stats;
    stats.count = 2;
    ResultRecord record = Record();
    record.unfilteredCode = 3;  // "FAULT-" fills its six columns
    const std::string line = FormatQAReportLine(1, record, 1001u, &stats);
    const std::string units = FormatQAReportHeadings(ResultsHeader{}, true)[3];
    // Address, set level, reading and the result word end where their headings end.
    for (const char* heading : {"Address", "(dBu)   (dBu)", "Result"}) {
        // end is one past the heading's last character, so line[end - 1] is the field's last
        // character and line[end] the gap after it.
        const std::size_t end = units.find(heading) + std::string(heading).size();
        ASSERT_LE(end, line.size()) << heading;
        EXPECT_NE(line[end - 1], ' ') << heading << "\n" << units << "\n" << line;
        EXPECT_EQ(line[end], ' ') << heading << "\n" << units << "\n" << line;
    }
}

// The fixture shares one statistics store across the renders of a test. Its lookup records each
// (channel, branch) it is asked for and answers from the assigned map, returning nullopt for any
// pair not in it.
class QAPage : public ::testing::Test {
protected:
    ResultStatistics stats;
    std::map<std::pair<int, int>, std::uint32_t> assigned{{{3, 7}, 3007}, {{1, 2}, 1002}};
    std::vector<std::pair<int, int>> asked;
    ZavAddressLookup lookup = [this](int channel, int branch) -> std::optional<std::uint32_t> {
        asked.emplace_back(channel, branch);
        const auto it = assigned.find({channel, branch});
        if (it == assigned.end()) return std::nullopt;
        return it->second;
    };

    // Records go through ResultsPayload and ParseResultsPage, so each render works on a page
    // parsed from bytes, not on hand-built structs.
    ResultsPage Page(const ResultsHeader& header, const std::vector<ResultRecord>& records) {
        const auto bytes = ResultsPayload(header, records);
        return ParseResultsPage(bytes.data(), static_cast<int>(bytes.size()));
    }
};

// Start index 0 marks a first page: the memo is cleared, and the four heading lines come before
// the two record lines. The table is asked once per record, in record order, and the unassigned
// (1, 1) prints a blank address.
TEST_F(QAPage, FirstPageHasHeadingsAndEachUnitItsAddress) {
    ResultRecord second = Record();
    second.channel = 1;
    second.branch = 1;  // not assigned
    const RenderedQAPage out = RenderQAResultsPage(Page(HeaderFor(4, 4, 2), {Record(), second}), 0,
                                                   false, false, stats, lookup);
    EXPECT_TRUE(out.clearMemo);
    ASSERT_EQ(out.lines.size(), 6u);
    EXPECT_EQ(out.lines[2], "     Module Chan Branch Set Lvl Reading   Last  Num");
    EXPECT_EQ(out.lines[4], "   1    3007   3    7    -10.00  -10.25    OK      0");
    EXPECT_EQ(out.lines[5], "   2           1    1    -10.00  -10.25    OK      0");
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{3, 7}, {1, 1}}));
    EXPECT_EQ(out.recordsPrinted, 2);
    EXPECT_FALSE(out.moreFollows);
}

// The two tallies differ: the fault tally counts records whose code is a fault code, and the
// module tally counts records with a nonzero fault count, whatever the code.
TEST_F(QAPage, FaultTallyCountsFaultCodesModuleTallyCountsFaultedModules) {
    // A module that faulted in an earlier test but reads OK now still counts as a module with
    // faults; a fault code with a count of 0 does not.
    struct Rec {
        std::uint8_t code;
        std::uint16_t faults;
    };
    // Tracing the six records: codes 3, 4 and 7 give three faults, and 2 and 0 do not. Counts 3, 1
    // and 2 give three modules with faults. {2, 3} counts as a module although it reads OK, and
    // {4, 0} does not although it is a fault.
    const Rec recs[] = {{2, 0}, {2, 3}, {3, 1}, {4, 0}, {7, 2}, {0, 0}};
    std::vector<ResultRecord> records;
    for (const Rec& r : recs) {
        ResultRecord record = Record();
        record.unfilteredCode = r.code;
        record.unfilteredFaults = r.faults;
        records.push_back(record);
    }
    const RenderedQAPage out = RenderQAResultsPage(Page(HeaderFor(1, 1, records.size()), records),
                                                   0, false, false, stats, lookup);
    EXPECT_EQ(out.faults, 3);        // codes 3, 4 and 7
    EXPECT_EQ(out.moduleFaults, 3);  // counts 3, 1 and 2
}

TEST_F(QAPage, LaterPagesContinueNumberingWithoutHeadings) {
    // Start index 31 numbers the record 32 and skips the headings and the memo clear. The third
    // argument, the reply's more-follows flag, is passed through as moreFollows.
    const RenderedQAPage out =
        RenderQAResultsPage(Page(HeaderFor(4, 4, 1), {Record()}), 31, true, false, stats, lookup);
    EXPECT_FALSE(out.clearMemo);
    EXPECT_EQ(out.lines,
              std::vector<std::string>{"  32    3007   3    7    -10.00  -10.25    OK      0"});
    EXPECT_TRUE(out.moreFollows);
}

TEST_F(QAPage, ShortPayloads) {
    // No header: one line, no records, nothing asked of the table.
    const std::vector<std::uint8_t> stub{1, 0, 0};
    RenderedQAPage out =
        RenderQAResultsPage(ParseResultsPage(stub.data(), 3), 0, false, false, stats, lookup);
    EXPECT_FALSE(out.clearMemo);
    EXPECT_EQ(out.lines, std::vector<std::string>{"Incomplete Response Header"});
    EXPECT_TRUE(asked.empty());

    // A count larger than the payload holds: the whole records present, then the next page.
    ResultsHeader header = HeaderFor(4, 4, 3);
    // The header announces three records but only two are present. Both are printed after the
    // headings, 4 + 2 = 6 lines, and moreFollows is set even though the reply's flag is false, so
    // the third record is asked for next.
    out = RenderQAResultsPage(Page(header, {Record(), Record()}), 0, false, false, stats, lookup);
    EXPECT_EQ(out.recordsPrinted, 2);
    EXPECT_TRUE(out.moreFollows);
    EXPECT_EQ(out.lines.size(), 6u);
}

// With statistics on, a sample is added only for a test not yet counted. The test sets LastSerial
// by hand between renders to step from one test to the next.
TEST_F(QAPage, StatisticsFeedOncePerTestAndShowFromTwoSamples) {
    ResultRecord record = Record();
    record.reading = -1280;  // -10.0
    RenderQAResultsPage(Page(HeaderFor(1, 1, 1), {record}), 0, false, true, stats, lookup);
    stats.LastSerial = 1;
    record.reading = -1344;  // -10.5
    RenderedQAPage out =
        RenderQAResultsPage(Page(HeaderFor(2, 2, 1), {record}), 0, false, true, stats, lookup);
    // Samples -10.0 and -10.5: the mean is -10.25, the squared deviations sum to 0.125, and the
    // square root of 0.125 / (2 - 1) is 0.354.
    EXPECT_EQ(out.lines[4],
              "   1    3007   3    7    -10.00  -10.50    OK      0     2 -10.250  0.354");
    stats.LastSerial = 2;
    out = RenderQAResultsPage(Page(HeaderFor(2, 2, 1), {record}), 0, false, true, stats, lookup);
    EXPECT_EQ(out.lines[4],
              "   1    3007   3    7    -10.00  -10.50    OK      0     2 -10.250  0.354")
        << "the same test read again adds no sample";
}

// Zero modules gets its own wording, and any other count, 1 included, uses "There are N modules".
TEST(QAReport, EndOfRunLines) {
    EXPECT_EQ(FormatQASummary(0), "QA Test Finished. There are no modules with faults.");
    EXPECT_EQ(FormatQASummary(1), "QA Test Finished. There are 1 modules with faults.");
    EXPECT_EQ(FormatQASummary(336), "QA Test Finished. There are 336 modules with faults.");
    // The no-answer, error-status and not-sent lines each name the command from QACommand and end
    // the run with "Test Terminated!".
    EXPECT_EQ(FormatQANoAnswerLine(QACommand::StartTest),
              "Device failed to respond to start test command. Test Terminated!");
    EXPECT_EQ(FormatQANoAnswerLine(QACommand::ReadResults),
              "Device failed to respond to read results command. Test Terminated!");
    EXPECT_EQ(FormatQAErrorStatusLine(QACommand::StartTest, 5),
              "Device responded with error status 5 to start test command. Test Terminated!");
    EXPECT_EQ(FormatQAErrorStatusLine(QACommand::ReadResults, 255),
              "Device responded with error status 255 to read results command. Test Terminated!");
    EXPECT_EQ(FormatQANotSentLine(QACommand::StartTest),
              "Could not send the start test command. Test Terminated!");
}

}  // namespace
