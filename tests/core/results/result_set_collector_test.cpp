// The last complete result set: pages gathered until the set ends, sets that never ended
// dropped, observers told once per complete set.
#include "core/results/result_set_collector.h"

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::system_clock;

ResultsPage PageOf(std::vector<std::uint8_t> branches) {
    ResultsPage page;
    page.headerComplete = true;
    for (const std::uint8_t branch : branches) {
        ResultRecord record;
        record.channel = 1;
        record.branch = branch;
        page.records.push_back(record);
    }
    return page;
}

std::vector<int> Branches(const CollectedResultSet& set) {
    std::vector<int> branches;
    for (const ResultSetPage& read : set.pages)
        for (const ResultRecord& record : read.page.records) branches.push_back(record.branch);
    return branches;
}

TEST(ResultSetCollector, KeepsEveryPageOfTheLastCompleteSet) {
    ResultSetCollector collector;
    std::vector<std::vector<int>> seen;
    collector.AddObserver([&](const CollectedResultSet& set) { seen.push_back(Branches(set)); });
    EXPECT_FALSE(collector.LastSet().has_value());

    const Clock::time_point first = Clock::time_point(std::chrono::seconds(1000));
    collector.AddPage(0, PageOf({1, 2}));
    collector.AddPage(2, PageOf({3}));
    EXPECT_FALSE(collector.LastSet().has_value()) << "a set is kept only once it is complete";
    collector.FinishSet(ResultSetSource::Results, first);
    ASSERT_TRUE(collector.LastSet().has_value());
    EXPECT_EQ(Branches(*collector.LastSet()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(collector.LastSet()->pages[1].startIndex, 2);
    EXPECT_EQ(collector.LastSet()->readAt, first);

    // A set whose later page failed never finishes: the next set starts clean, and the last
    // complete set stays until then.
    collector.AddPage(0, PageOf({7}));
    EXPECT_EQ(Branches(*collector.LastSet()), (std::vector<int>{1, 2, 3}));
    collector.AddPage(0, PageOf({8, 9}));
    collector.FinishSet(ResultSetSource::Qa, first + std::chrono::seconds(60));
    EXPECT_EQ(Branches(*collector.LastSet()), (std::vector<int>{8, 9}));
    EXPECT_EQ(collector.LastSet()->source, ResultSetSource::Qa);

    // Finishing again without new pages reports nothing twice.
    collector.FinishSet(ResultSetSource::Results, first + std::chrono::seconds(120));
    EXPECT_EQ(collector.LastSet()->source, ResultSetSource::Qa);
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{1, 2, 3}, {8, 9}}));
}

}  // namespace
