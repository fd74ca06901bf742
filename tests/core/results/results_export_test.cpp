// The results record writer shared with the console's export: CSV cells and quoting, JSON names
// and nulls, statistics columns.
#include <gtest/gtest.h>

#include "core/results/results_export.h"

namespace {

// Delta time 40 prints as 2.50 seconds, so it counts sixteenths of a second. Levels use 1/128 dBu.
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

// -1600 / 128 = -12.50, and -1622 / 128 = -12.671875 rounds to -12.67. Cells use a dot as the
// decimal separator, and kNoLevel leaves a cell empty.
TEST(ResultsExport, CsvRowsUseDotsAndEmptyCellsForMissingLevels) {
    EXPECT_EQ(ResultsCsvRow(5, Record(-1600, -1622, 3), false, nullptr),
              "5,2.50,3,7,-12.50,-12.67,FAULT-,4,OK,1");
    EXPECT_EQ(ResultsCsvRow(6, Record(kNoLevel, kNoLevel, 0), false, nullptr),
              "6,2.50,3,7,,,UNKNWN,4,OK,1");
    EXPECT_EQ(ResultsCsvRow(7, Record(0, 0, 1), false, nullptr), "7,2.50,3,7,0.00,0.00,SET,4,OK,1");
}

// With statistics on, all three cells are always present. They are all empty without an entry, and
// only the standard deviation is empty for one sample. For three samples, sqrt(0.08 / (3 - 1)) =
// 0.200.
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
    // JSON uses the CSV column names. Missing values are null, not empty strings, and the reading
    // stays the unrounded -1622 / 128.
    const auto object = ResultsJsonRecord(2, Record(kNoLevel, -1622, 4), true, nullptr);
    EXPECT_TRUE(object["set_level_dbu"].is_null());
    EXPECT_DOUBLE_EQ(object["reading_dbu"].get<double>(), -1622 / 128.0);
    EXPECT_EQ(object["unfiltered_result"], "FAULT+");
    EXPECT_TRUE(object["samples"].is_null());
    std::string names;
    // The names are joined with a trailing comma each, so the search finds a whole name rather
    // than a shorter leading part of it.
    for (const auto& [name, value] : object.items()) names += name + ",";
    for (const std::string column : {"item", "delta_s", "channel", "branch", "filtered_faults",
                                     "samples", "mean_dbu", "stddev_dbu"})
        EXPECT_NE(names.find(column + ","), std::string::npos) << column;
}

TEST(ResultsExport, CsvCellsAreQuotedOnlyWhenNeeded) {
    // A cell is quoted only if it holds a comma, a quote or a line break, and quotes inside it are
    // doubled. An empty text stays an empty cell.
    const std::pair<const char*, const char*> cases[] = {{"plain", "plain"},
                                                         {"a,b", "\"a,b\""},
                                                         {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                                         {"two\nlines", "\"two\nlines\""},
                                                         {"", ""}};
    for (const auto& [text, cell] : cases) EXPECT_EQ(CsvCell(text), cell) << text;
}

}  // namespace

namespace {

// Page builds a parsed set page whose record count matches its records, with the start index and
// tests count the export reads.
ResultSetPage Page(std::uint16_t startIndex, std::uint16_t testsRan,
                   std::vector<ResultRecord> records) {
    ResultSetPage page;
    page.startIndex = startIndex;
    page.page.headerComplete = true;
    page.page.header.testsRan = testsRan;
    page.page.header.recordCount = static_cast<std::uint16_t>(records.size());
    page.page.records = std::move(records);
    return page;
}

ResultRecord On(std::uint8_t channel, std::uint8_t branch, ResultRecord record,
                std::uint16_t faults = 4) {
    record.channel = channel;
    record.branch = branch;
    record.unfilteredFaults = faults;
    return record;
}

// Every page of the set, numbered on by list position; statistics only where the lookup gives
// an entry, which the export asks for by list position.
TEST(ResultsExport, WholeSetAcrossPagesWithStatistics) {
    // Items are numbered 1 to 4 across both pages, and the lookup gets the list positions 0 to 3.
    // Only position 0 has an entry, giving sqrt(0.5 / 1) = 0.707.
    const std::vector<ResultSetPage> pages = {
        Page(0, 3, {Record(-1600, -1622, 2), Record(kNoLevel, -1280, 3)}),
        Page(2, 3, {Record(-1280, kNoLevel, 0), Record(0, 64, 4)}),
    };
    const StatEntry two{2, -12.5, 0.5};
    std::vector<int> asked;
    const auto lookup = [&](const ResultsHeader&, const ResultRecord&,
                            int index) -> const StatEntry* {
        asked.push_back(index);
        return index == 0 ? &two : nullptr;
    };
    const std::vector<std::string> expected = {
        "item,delta_s,channel,branch,set_level_dbu,reading_dbu,unfiltered_result,"
        "unfiltered_faults,filtered_result,filtered_faults,samples,mean_dbu,stddev_dbu",
        "1,2.50,3,7,-12.50,-12.67,OK,4,OK,1,2,-12.500,0.707",
        "2,2.50,3,7,,-10.00,FAULT-,4,OK,1,,,",
        "3,2.50,3,7,-10.00,,UNKNWN,4,OK,1,,,",
        "4,2.50,3,7,0.00,0.50,FAULT+,4,OK,1,,,",
    };
    EXPECT_EQ(ResultSetCsvLines(pages, true, lookup), expected);
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3}));

    // Without statistics the lookup is not asked and the columns are not there.
    asked.clear();
    const auto plain = ResultSetCsvLines(pages, false, lookup);
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[0], ResultsCsvHeader(false));
    EXPECT_EQ(plain[2], "2,2.50,3,7,,-10.00,FAULT-,4,OK,1");
    EXPECT_TRUE(asked.empty());

    // CsvText ends every line, the last one included, with a line break. An empty set still yields
    // the header row.
    EXPECT_EQ(CsvText({"a", "b"}), "a\nb\n");
    EXPECT_EQ(ResultSetCsvLines({}, false, nullptr),
              std::vector<std::string>{ResultsCsvHeader(false)});
}

TEST(ResultsExport, QaSummaryNamesEachModule) {
    // The faults column takes each record's unfiltered fault count, so On(1, 1, ..., 0) shows 0,
    // and the tests column takes testsRan from the page header. An address the lookup does not
    // know leaves module_address empty.
    const std::vector<ResultSetPage> pages = {
        Page(0, 12, {On(1, 1, Record(0, 0, 2), 0), On(1, 2, Record(0, 0, 3))}),
        Page(2, 12, {On(16, 40, Record(0, 0, 2))}),
    };
    const ZavAddressLookup lookup = [](int channel, int branch) -> std::optional<std::uint32_t> {
        if (channel == 1 && branch == 1) return 100001u;
        if (channel == 16 && branch == 40) return 16777215u;
        return std::nullopt;
    };
    const std::vector<std::string> expected = {
        "item,module_address,channel,branch,faults,tests",
        "1,100001,1,1,0,12",
        "2,,1,2,4,12",
        "3,16777215,16,40,4,12",
    };
    EXPECT_EQ(QaSummaryCsvLines(pages, lookup), expected);
}

}  // namespace
