// The results record writer shared with the console's export: CSV cells and quoting, JSON names
// and nulls, statistics columns.
#include <gtest/gtest.h>

#include "core/results/results_export.h"

namespace {

ResultRecord Record(std::int16_t set, std::int16_t reading, std::uint8_t code) {
    ResultRecord record;
    record.deltaTime = 40;  // 2.5 s
    record.channel = 3;
    record.branch = 7;
    record.setLevel = set;
    record.reading = reading;
    record.unfilteredCode = code;
    record.filteredCode = 2;
    record.unfilteredFaults = 4;
    record.filteredFaults = 1;
    return record;
}

TEST(ResultsExport, CsvRowsUseDotsAndEmptyCellsForMissingLevels) {
    EXPECT_EQ(ResultsCsvRow(5, Record(-1600, -1622, 3), false, nullptr),
              "5,2.50,3,7,-12.50,-12.67,FAULT-,4,OK,1");
    EXPECT_EQ(ResultsCsvRow(6, Record(kNoLevel, kNoLevel, 0), false, nullptr),
              "6,2.50,3,7,,,UNKNWN,4,OK,1");
    EXPECT_EQ(ResultsCsvRow(7, Record(0, 0, 1), false, nullptr), "7,2.50,3,7,0.00,0.00,SET,4,OK,1");
}

TEST(ResultsExport, StatisticsColumnsNeedSamples) {
    StatEntry one{1, -12.5, 0.0};
    StatEntry three{3, -12.5, 0.08};
    EXPECT_EQ(ResultsCsvRow(1, Record(0, 0, 2), true, nullptr),
              "1,2.50,3,7,0.00,0.00,OK,4,OK,1,,,");
    EXPECT_EQ(ResultsCsvRow(1, Record(0, 0, 2), true, &one),
              "1,2.50,3,7,0.00,0.00,OK,4,OK,1,1,-12.500,");
    EXPECT_EQ(ResultsCsvRow(1, Record(0, 0, 2), true, &three),
              "1,2.50,3,7,0.00,0.00,OK,4,OK,1,3,-12.500,0.200");
    EXPECT_EQ(ResultsCsvHeader(true).substr(ResultsCsvHeader(false).size()),
              ",samples,mean_dbu,stddev_dbu");
}

TEST(ResultsExport, JsonHasTheCsvNamesAndNullForMissingValues) {
    const auto object = ResultsJsonRecord(2, Record(kNoLevel, -1622, 4), true, nullptr);
    EXPECT_TRUE(object["set_level_dbu"].is_null());
    EXPECT_DOUBLE_EQ(object["reading_dbu"].get<double>(), -1622 / 128.0);
    EXPECT_EQ(object["unfiltered_result"], "FAULT+");
    EXPECT_TRUE(object["samples"].is_null());
    std::string names;
    for (const auto& [name, value] : object.items()) names += name + ",";
    for (const std::string column : {"item", "delta_s", "channel", "branch", "filtered_faults",
                                     "samples", "mean_dbu", "stddev_dbu"})
        EXPECT_NE(names.find(column + ","), std::string::npos) << column;
}

TEST(ResultsExport, CsvCellsAreQuotedOnlyWhenNeeded) {
    const std::pair<const char*, const char*> cases[] = {{"plain", "plain"},
                                                         {"a,b", "\"a,b\""},
                                                         {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                                         {"two\nlines", "\"two\nlines\""},
                                                         {"", ""}};
    for (const auto& [text, cell] : cases) EXPECT_EQ(CsvCell(text), cell) << text;
}

}  // namespace
