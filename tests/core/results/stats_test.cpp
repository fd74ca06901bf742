// Running statistics per result position and the rule that decides when a reading is a sample.
#include <gtest/gtest.h>

#include <cmath>

#include "core/results/result_stats.h"
#include "core/results/results_report.h"
#include "tests/core/results/results_payload.h"

namespace {

// Prints one complete result set as the window does and then remembers its serial word.
RenderedPage ReadSet(ResultStatistics& stats, std::uint16_t serialWord,
                     const std::vector<ResultRecord>& records, std::uint16_t startIndex = 0) {
    // The header says one test has run and gives a record count equal to the records passed, so
    // every record is parsed. A true fourth argument to RenderResultsPage makes it update the
    // statistics table (compare NotTrackingLeavesTheTableAlone).
    const auto payload = ResultsPayload(HeaderFor(serialWord, 1, records.size()), records);
    const ResultsPage page = ParseResultsPage(payload.data(), static_cast<int>(payload.size()));
    RenderedPage out = RenderResultsPage(page, startIndex, false, true, stats);
    // LastSerial is set only after rendering, so each render compares the new serial with the
    // previous set's. A serial with the test-active flag never becomes LastSerial.
    if ((serialWord & kSerialTestActive) == 0) stats.LastSerial = serialWord;
    return out;
}

// Dereferences the entry, so the index must be below 336. Calling with false leaves the count
// unchanged: the tests read counts after these calls and expect them unchanged.
int Samples(ResultStatistics& stats, int index) {
    return stats.UpdateStatistics(index, 0.0, false)->count;
}

// Readings are in 1/128 dBu: -1280/128 = -10.0 and -1344/128 = -10.5. The mean is -10.25, and the
// sample variance is (0.25² + 0.25²)/(2-1) = 0.125. Its root, 0.3536, prints as 0.354 in the last
// 21 characters of the line.
TEST(ResultStatistics, TwoTestsGiveCountMeanAndSampleDeviation) {
    ResultStatistics stats;
    ReadSet(stats, 1, {OkRecord(-1280)});                           // -10.0 dBu
    const RenderedPage out = ReadSet(stats, 2, {OkRecord(-1344)});  // -10.5 dBu
    const StatEntry* entry = stats.UpdateStatistics(0, 0.0, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->count, 2);
    EXPECT_DOUBLE_EQ(entry->mean, -10.25);
    EXPECT_NEAR(entry->StdDev(), std::sqrt(0.125), 1e-12);
    const std::string& line = out.lines.back();
    EXPECT_EQ(line.substr(line.size() - 21), "     2 -10.250  0.354");
}

TEST(ResultStatistics, ReadingTheSameTestAgainAddsNothing) {
    ResultStatistics stats;
    ReadSet(stats, 1, {OkRecord(-1280)});
    ReadSet(stats, 2, {OkRecord(-1344)});
    // Serial 2 equals LastSerial after the previous read, so -1000 is never fed and the mean stays
    // -10.25.
    ReadSet(stats, 2, {OkRecord(-1000)});
    EXPECT_EQ(Samples(stats, 0), 2);
    EXPECT_DOUBLE_EQ(stats.UpdateStatistics(0, 0.0, false)->mean, -10.25);
}

TEST(ResultStatistics, FaultsMissingReadingsAndRunningTestsAddNothing) {
    ResultStatistics stats;
    ResultRecord fault = OkRecord(-1280);
    fault.unfilteredCode = 3;
    ResultRecord noReading = OkRecord(kNoLevel);
    ReadSet(stats, 1, {fault, noReading});
    // 0x8002 carries the test-active flag, so these two passed records add nothing and LastSerial
    // stays 1.
    ReadSet(stats, 0x8002, {OkRecord(-1280), OkRecord(-1280)});  // test in progress
    EXPECT_EQ(Samples(stats, 0), 0);
    EXPECT_EQ(Samples(stats, 1), 0);
}

TEST(ResultStatistics, RecordWithoutReadingPrintsNoColumnsWhereSamplesExist) {
    ResultStatistics stats;
    ReadSet(stats, 1, {OkRecord(-1280)});
    ReadSet(stats, 2, {OkRecord(-1344)});
    const ResultRecord noReading = OkRecord(kNoLevel);
    EXPECT_EQ(ReadSet(stats, 3, {noReading}).lines.back(), FormatReportLine(1, noReading, nullptr));
    EXPECT_EQ(Samples(stats, 0), 2);
}

// Feeding needs all four conditions: a nonzero tests-ran count, code 2, a clear test-active flag,
// and a serial different from the last one. Codes 0, 1, 3 and 4 never feed.
TEST(ResultStatistics, FeedRule) {
    struct Case {
        std::uint16_t testsRan;
        std::uint8_t code;
        std::uint16_t serialWord;
        std::uint16_t lastSerial;
        bool feeds;
    };
    const Case cases[] = {
        {1, 2, 5, 0, true},  {0, 2, 5, 0, false},  // no tests run yet
        {1, 1, 5, 0, false}, {1, 3, 5, 0, false},      {1, 4, 5, 0, false},
        {1, 0, 5, 0, false}, {1, 2, 0x8005, 0, false},  // test in progress
        {1, 2, 5, 5, false},                            // same test as last time
        {1, 2, 6, 5, true},
    };
    // int{c.code} makes the byte print as a number rather than as a character.
    for (const Case& c : cases)
        EXPECT_EQ(FeedsStatistics(c.testsRan, c.code, c.serialWord, c.lastSerial), c.feeds)
            << c.testsRan << " " << int{c.code} << " " << c.serialWord << " " << c.lastSerial;
}

// Positions 0 to 335 have entries, 336 in all; any later position yields null.
TEST(ResultStatistics, PositionsFrom336HaveNoEntry) {
    ResultStatistics stats;
    EXPECT_NE(stats.UpdateStatistics(335, -1.0, true), nullptr);
    EXPECT_EQ(stats.UpdateStatistics(336, -1.0, true), nullptr);
    EXPECT_EQ(stats.UpdateStatistics(1000, -1.0, true), nullptr);
    // Printed lines at those positions never carry the columns, however often they are read.
    std::string line;
    for (std::uint16_t serial = 1; serial <= 3; ++serial)
        line = ReadSet(stats, serial, {OkRecord(-1280)}, 336).lines.back();
    EXPECT_EQ(line, FormatReportLine(337, OkRecord(-1280), nullptr));
}

TEST(ResultStatistics, NotTrackingLeavesTheTableAlone) {
    ResultStatistics stats;
    const auto payload = ResultsPayload(HeaderFor(1, 1, 1), {OkRecord(-1280)});
    const ResultsPage page = ParseResultsPage(payload.data(), static_cast<int>(payload.size()));
    RenderResultsPage(page, 0, false, false, stats);
    EXPECT_EQ(Samples(stats, 0), 0);
}

TEST(ResultStatistics, ResetClearsEntriesAndLastSerial) {
    ResultStatistics stats;
    ReadSet(stats, 1, {OkRecord(-1280)});
    ReadSet(stats, 2, {OkRecord(-1280)});
    stats.Reset();
    EXPECT_EQ(stats.LastSerial, 0);
    // After Reset the entry for position 0 still exists, with every sum zeroed.
    const StatEntry* entry = stats.UpdateStatistics(0, 0.0, false);
    EXPECT_EQ(entry->count, 0);
    EXPECT_EQ(entry->mean, 0.0);
    EXPECT_EQ(entry->sumSquares, 0.0);
}

}  // namespace
