// The trend store: one point per record on its channel and branch at the set's time, gaps for
// levels without value, a bounded ring per item, the default selection and the points' CSV.
#include "core/trend/trend_store.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The set level defaults to -1280, which is -10.00 dBu, and the code defaults to 2, a passed
// record.
ResultRecord Unit(std::uint8_t channel, std::uint8_t branch, std::int16_t reading,
                  std::uint8_t code = 2, std::int16_t setLevel = -1280) {
    ResultRecord record;
    record.channel = channel;
    record.branch = branch;
    record.reading = reading;
    record.setLevel = setLevel;
    record.unfilteredCode = code;
    return record;
}

// A set of the test with this serial word, one page per list of records.
std::vector<ResultSetPage> Set(std::uint16_t serial, std::vector<std::vector<ResultRecord>> pages) {
    // Each page's startIndex counts the records of the pages before it: pages of 2 and 1 records
    // start at 0 and 2. The records are moved out of the by-value argument.
    std::vector<ResultSetPage> set;
    std::uint16_t start = 0;
    for (auto& records : pages) {
        ResultSetPage page;
        page.startIndex = start;
        page.page.header.serialWord = serial;
        start = static_cast<std::uint16_t>(start + records.size());
        page.page.records = std::move(records);
        set.push_back(std::move(page));
    }
    return set;
}

constexpr double kT0 = 1796886658.25;  // 2026-12-10T07:10:58.250Z

TEST(TrendStore, PointsLandOnTheirItemAtTheSetsTime) {
    TrendStore store;
    const std::uint64_t before = store.Revision();
    // Unit(1, 2) has code 0 and no reading: it becomes a gap but not a fault. Unit(3, 8) with code
    // 3 is a fault.
    store.AddSet(kT0,
                 Set(1, {{Unit(3, 7, -1312), Unit(1, 2, kNoLevel, 0)}, {Unit(3, 8, -1280, 3)}}));
    // -1408/128 = -11.0, with no set level; code 4 counts as a fault, which marks item {1, 2} as
    // faulted.
    store.AddSet(kT0 + 60, Set(2, {{Unit(1, 2, -1408, 4, kNoLevel), Unit(3, 7, -1344)}}));
    EXPECT_NE(store.Revision(), before);

    const std::vector<TrendItem> items = store.Items();
    ASSERT_EQ(items.size(), 3u);
    // Items come back sorted by channel, then by branch, whatever order the records arrived in.
    const TrendKey order[] = {{1, 2}, {3, 7}, {3, 8}};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(items[i].key, order[i]) << i;
    EXPECT_EQ(items[0].points, 2u);
    EXPECT_TRUE(items[0].faulted);
    EXPECT_FALSE(items[1].faulted);
    EXPECT_TRUE(items[2].faulted);

    // -1312/128 = -10.25 and -1344/128 = -10.5; each point takes its set's time, not a time of its
    // own.
    const auto unit37 = store.Points({3, 7});
    ASSERT_EQ(unit37.size(), 2u);
    EXPECT_DOUBLE_EQ(unit37[0].timeS, kT0);
    EXPECT_DOUBLE_EQ(unit37[0].readingDbu, -10.25);
    EXPECT_DOUBLE_EQ(unit37[0].setLevelDbu, -10.0);
    EXPECT_DOUBLE_EQ(unit37[1].timeS, kT0 + 60);
    EXPECT_DOUBLE_EQ(unit37[1].readingDbu, -10.5);

    // UNKNWN and NO SET are gaps, never zero.
    const auto unit12 = store.Points({1, 2});
    ASSERT_EQ(unit12.size(), 2u);
    EXPECT_TRUE(std::isnan(unit12[0].readingDbu));
    EXPECT_FALSE(unit12[0].fault);
    EXPECT_TRUE(std::isnan(unit12[1].setLevelDbu));
    EXPECT_DOUBLE_EQ(unit12[1].readingDbu, -11.0);
    EXPECT_TRUE(unit12[1].fault);

    EXPECT_TRUE(store.Points({9, 9}).empty());
}

TEST(TrendStore, EverySetReadAddsPointsButNotWhileTheDeviceTests) {
    TrendStore store;
    // Unlike the statistics, a repeated serial (5 here) still adds points; only the 0x8006 set
    // with the test-active flag is skipped. -1472/128 = -11.5.
    store.AddSet(kT0, Set(5, {{Unit(1, 1, -1280)}}));
    // The same test read again (an automatic update between tests): a point at the new time,
    // and the unit it had not reached before gets its first.
    store.AddSet(kT0 + 10, Set(5, {{Unit(1, 1, -1280), Unit(1, 2, -1280)}}));
    // A set read while the Device is still testing repeats the last test's results.
    store.AddSet(kT0 + 20, Set(0x8006, {{Unit(1, 1, -1344)}}));
    store.AddSet(kT0 + 40, Set(6, {{Unit(1, 1, -1472)}}));

    const auto unit11 = store.Points({1, 1});
    ASSERT_EQ(unit11.size(), 3u);
    EXPECT_DOUBLE_EQ(unit11[0].timeS, kT0);
    EXPECT_DOUBLE_EQ(unit11[1].timeS, kT0 + 10);
    EXPECT_DOUBLE_EQ(unit11[1].readingDbu, -10.0);
    EXPECT_DOUBLE_EQ(unit11[2].timeS, kT0 + 40);
    EXPECT_DOUBLE_EQ(unit11[2].readingDbu, -11.5);
    ASSERT_EQ(store.Points({1, 2}).size(), 1u);
    EXPECT_DOUBLE_EQ(store.Points({1, 2})[0].timeS, kT0 + 10);
}

TEST(TrendStore, RingKeepsTheNewestPoints) {
    // With a capacity of 3, readings 0 to 6 leave only 4, 5 and 6, oldest first.
    TrendStore store(3);
    for (int i = 0; i < 7; ++i)
        store.Add({1, 1}, TrendPoint{kT0 + i, static_cast<double>(i), 0, false});
    store.Add({1, 2}, TrendPoint{kT0, 1, 0, false});
    const auto points = store.Points({1, 1});
    ASSERT_EQ(points.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(points[i].readingDbu, 4.0 + i) << i;
    EXPECT_EQ(store.Items()[0].points, 3u);
    EXPECT_EQ(store.Points({1, 2}).size(), 1u) << "each item has a ring of its own";

    // A fault that has left the ring no longer marks the item.
    TrendStore small(2);
    small.Add({2, 1}, TrendPoint{kT0, 1, 0, true});
    EXPECT_TRUE(small.Items()[0].faulted);
    small.Add({2, 1}, TrendPoint{kT0 + 1, 1, 0, false});
    small.Add({2, 1}, TrendPoint{kT0 + 2, 1, 0, false});
    EXPECT_FALSE(small.Items()[0].faulted);
}

TEST(TrendStore, AssignedAddressesNameTheItems) {
    TrendStore store;
    // The lookup gets channel and branch and names only channel 3; the unnamed item's label omits
    // the ZAV part.
    const ZavAddressLookup lookup = [](int channel, int) -> std::optional<std::uint32_t> {
        if (channel == 3) return 4711u;
        return std::nullopt;
    };
    store.AddSet(kT0, Set(3, {{Unit(3, 7, 0), Unit(4, 1, 0)}}), lookup);
    store.AddSet(kT0 + 1, Set(4, {{Unit(3, 7, 0)}}));  // a set read without a table keeps the name
    const auto items = store.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(TrendItemLabel(items[0]), "Chan 3 Branch 7 ZAV 4711");
    EXPECT_EQ(TrendItemLabel(items[1]), "Chan 4 Branch 1");
}

TEST(TrendStore, DefaultSelectionIsTheFaultyItemsElseTheFirstFew) {
    const auto item = [](std::uint8_t branch, bool faulted) {
        // Each item is built with key {1, branch}, no address and one point.
        return TrendItem{{1, branch}, std::nullopt, 1, faulted};
    };
    const struct {
        std::vector<TrendItem> items;
        std::vector<TrendKey> selected;
    } cases[] = {
        {{item(1, false), item(2, true), item(3, false), item(4, true)}, {{1, 2}, {1, 4}}},
        {{item(1, false), item(2, false), item(3, false)}, {{1, 1}, {1, 2}}},
        {{item(1, false)}, {{1, 1}}},
        {{}, {}},
    };
    // The faulted items are chosen when there are any; otherwise the first items are taken, up to
    // the count of 2. An empty list selects nothing.
    for (const auto& c : cases)
        EXPECT_EQ(DefaultTrendSelection(c.items, 2), c.selected) << c.items.size();
}

TEST(TrendStore, CsvOfThePointsOfTheGivenItems) {
    TrendStore store;
    const ZavAddressLookup lookup = [](int, int branch) -> std::optional<std::uint32_t> {
        if (branch == 7) return 123456u;
        return std::nullopt;
    };
    store.AddSet(kT0, Set(5, {{Unit(3, 7, -1312), Unit(1, 2, kNoLevel, 3, kNoLevel)}}), lookup);
    // kT0 + 0.75 moves .250 to 59.000. 64/128 prints as 0.50, and -1/128 = -0.0078 rounds to
    // -0.01. The fault column is 1 for codes 3 and 4 and 0 for code 2.
    store.AddSet(kT0 + 0.75, Set(6, {{Unit(3, 7, 64, 4), Unit(1, 2, -1, 2)}}));
    // Rows are grouped by item in the requested order. Missing values and unnamed addresses leave
    // empty fields, and {5, 5}, which has no points, adds no rows.
    EXPECT_EQ(TrendCsv(store, {{3, 7}, {1, 2}, {5, 5}}),
              "time_utc,channel,branch,zav_address,reading_dbu,set_level_dbu,fault\n"
              "2026-12-10T07:10:58.250Z,3,7,123456,-10.25,-10.00,0\n"
              "2026-12-10T07:10:59.000Z,3,7,123456,0.50,-10.00,1\n"
              "2026-12-10T07:10:58.250Z,1,2,,,,1\n"
              "2026-12-10T07:10:59.000Z,1,2,,-0.01,-10.00,0\n");
    // An empty selection still yields the header line.
    EXPECT_EQ(TrendCsv(store, {}),
              "time_utc,channel,branch,zav_address,reading_dbu,set_level_dbu,fault\n");
}

}  // namespace
