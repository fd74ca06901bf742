// Tests and results: queued tests, progress bit, result codes and fault counts, set-level
// capture, result paging and filters, reset.
#include <set>
#include <string>

#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

// Codes sent to kTargetTests: start, start with a filter, read results, and reset.
constexpr std::uint16_t kStart = 0x0C01;
constexpr std::uint16_t kStartFiltered = 0x0C02;
constexpr std::uint16_t kRead = 0x0C0A;
constexpr std::uint16_t kReset = 0x0C0B;
// The tests read this value as meaning "no reading" and "no set level".
constexpr std::int16_t kNone = -32768;

// One 14-byte result record: a delta word at 0, channel and branch bytes at 2 and 3, set level and
// reading as signed words at 4 and 6, unfiltered and filtered result codes at 8 and 9, and
// unfiltered and filtered fault counts at 10 and 12.
struct Record {
    std::uint16_t delta;
    int channel, branch;
    std::int16_t setLevel, reading;
    int unfiltered, filtered;
    int unfilteredFaults, filteredFaults;
};

// The 10-byte page head holds the serial word, DOS time, DOS date, tests run and record count,
// followed by count records.
struct Page {
    std::uint8_t status = 0;
    bool more = false;
    std::uint16_t serialWord = 0, time = 0, date = 0, testsRan = 0, count = 0;
    std::vector<Record> records;
};

Page Parse(const Reply& reply) {
    Page page;
    page.status = reply.status;
    page.more = reply.More();
    // A payload too short for the head leaves only the status and the more flag, as in refusals.
    if (reply.payload.size() < 10) return page;
    page.serialWord = reply.Word(0);
    page.time = reply.Word(2);
    page.date = reply.Word(4);
    page.testsRan = reply.Word(6);
    page.count = reply.Word(8);
    EXPECT_EQ(reply.payload.size(), 10u + 14u * page.count)
        << "payload holds exactly the counted records";
    // The loop also stops at the end of the payload, so a count larger than the payload fails the
    // check above without reading past the buffer.
    for (std::size_t i = 0; i < page.count && 10 + 14 * (i + 1) <= reply.payload.size(); ++i) {
        const std::uint8_t* p = reply.payload.data() + 10 + 14 * i;
        page.records.push_back({le::ReadU16(p), p[2], p[3],
                                static_cast<std::int16_t>(le::ReadU16(p + 4)),
                                static_cast<std::int16_t>(le::ReadU16(p + 6)), p[8], p[9],
                                le::ReadU16(p + 10), le::ReadU16(p + 12)});
    }
    return page;
}

class TestResultsTest : public SimFixture {
protected:
    // The read payload is a zero word followed by the index of the first record wanted.
    Page Read(std::uint16_t start = 0) {
        return Parse(Ask(kTargetTests, kRead, Words({0, start})));
    }
    Page ReadFiltered(std::uint16_t start, std::uint8_t channel, std::uint8_t branch) {
        // The filter adds a channel byte and a branch byte after the two words; 0 in either
        // matches all, as ReadFilterSelectsChannelAndBranch shows.
        return Parse(Ask(kTargetTests, kRead, Concat(Words({0, start}), Bytes{channel, branch})));
    }
    std::vector<Record> ReadAll() {
        std::vector<Record> all;
        // Each read starts at the number of records already gathered and stops when the more flag
        // is clear; the 20-page guard stops a simulator that always sets the flag.
        for (int guard = 0; guard < 20; ++guard) {
            const Page page = Read(static_cast<std::uint16_t>(all.size()));
            all.insert(all.end(), page.records.begin(), page.records.end());
            if (!page.more) break;
        }
        return all;
    }
    std::uint16_t Start(std::uint16_t mode = 0x0100) {
        // The default mode 0x0100 is an ordinary test; the reply payload is one word, the serial
        // given to the test, and 0 is returned here if the payload has the wrong size.
        const Reply reply = Ask(kTargetTests, kStart, Words({mode, 8}));
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.payload.size(), 2u);
        return reply.payload.size() == 2 ? reply.Word(0) : 0;
    }
    // Starts a test and lets it finish.
    void RunTest(std::uint16_t mode = 0x0100) {
        Start(mode);
        // Advancing by testMs lets the test just started finish, provided nothing was queued
        // before it.
        clock.AdvanceMs(config.testMs);
    }
};

TEST_F(TestResultsTest, BeforeAnyTestUnitsAreListedWithoutReadings) {
    const Page page = Read();
    EXPECT_EQ(page.serialWord, 0);
    EXPECT_EQ(page.testsRan, 0);
    EXPECT_EQ(page.time, 0);
    EXPECT_EQ(page.date, 0);
    // 31 records is the most that one page holds.
    ASSERT_EQ(page.count, 31);
    for (const Record& r : page.records) {
        EXPECT_EQ(r.reading, kNone);
        EXPECT_EQ(r.unfiltered, 0);
        EXPECT_EQ(r.unfilteredFaults, 0);
    }
}

TEST_F(TestResultsTest, TestRunsForItsDurationWithTheProgressBitSet) {
    config.testMs = 3000;
    EXPECT_EQ(Start(), 1);
    // The top bit 0x8000 marks a test in progress, and the low bits give the serial of the last
    // finished test.
    EXPECT_EQ(Read().serialWord, 0x8000);  // serial 0 so far, test in progress
    clock.AdvanceMs(2999);
    EXPECT_EQ(Read().serialWord, 0x8000);
    clock.AdvanceMs(1);
    const Page done = Read();
    EXPECT_EQ(done.serialWord, 1);
    EXPECT_EQ(done.testsRan, 1);
    // Finished at 16:40:01 on 12 December 2026 by the Device clock.
    EXPECT_EQ(done.time, sim::DosTime({2026, 12, 12, 16, 40, 1}));
    EXPECT_EQ(done.date, sim::DosDate({2026, 12, 12, 0, 0, 0}));
}

TEST_F(TestResultsTest, TestsQueueBehindEachOtherAndEachFinishedTestCounts) {
    config.testMs = 1000;
    EXPECT_EQ(Start(), 1);
    EXPECT_EQ(Start(), 2);
    EXPECT_EQ(Start(), 3);
    // After 1000 ms the first test is done and the second is running: serial 1 with the progress
    // bit, 0x8001.
    clock.AdvanceMs(1000);
    Page page = Read();
    EXPECT_EQ(page.serialWord, 0x8000 | 1);
    EXPECT_EQ(page.testsRan, 1);
    clock.AdvanceMs(5000);  // the results time of the last test is its finish, not the read
    page = Read();
    EXPECT_EQ(page.serialWord, 3);
    EXPECT_EQ(page.testsRan, 3);
    // The third test finished at 3000 ms, so 16:39:58 + 3 s = 16:40:01; the read at 6000 ms does
    // not move that time.
    EXPECT_EQ(page.time, sim::DosTime({2026, 12, 12, 16, 40, 1}));
}

TEST_F(TestResultsTest, ZeroSecondTestIsDoneByTheNextRequest) {
    config.testMs = 0;
    // A 0 ms test is finished by the time the next request is served, with no clock move.
    Start();
    const Page page = Read();
    EXPECT_EQ(page.serialWord, 1);
    EXPECT_EQ(page.testsRan, 1);
}

TEST_F(TestResultsTest, HealthyUnsetAndFaultyUnitsGetTheirResultCodes) {
    config.units = 20;                      // unit 10 and unit 20 have no set level
    // Addresses are channel × 1000 + branch: 1002 is channel 1 branch 2, at index 1, and 1003 is
    // at index 2.
    config.faultyAddresses = {1002, 1003};  // even: reads low, odd: reads high
    config.testMs = 0;
    RunTest();
    std::vector<Record> records = ReadAll();
    ASSERT_EQ(records.size(), 20u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        SCOPED_TRACE("unit " + std::to_string(i + 1));
        ASSERT_NE(r.reading, kNone);
        if (i == 1 || i == 2) {
            // Result code 2 is healthy, 3 reads low, 4 reads high, and 0 means there is no set
            // level to compare with.
            EXPECT_EQ(r.unfiltered, i == 1 ? 3 : 4);
            EXPECT_EQ(r.unfilteredFaults, 1);
            EXPECT_EQ(r.filtered, 2);  // one fault is not yet a filtered fault
            EXPECT_EQ(r.filteredFaults, 0);
        } else if (i == 9 || i == 19) {
            EXPECT_EQ(r.setLevel, kNone);
            EXPECT_EQ(r.unfiltered, 0);
        } else {
            EXPECT_EQ(r.unfiltered, 2);
            // 128 steps make 1 dB, so a healthy reading stays within 128 of its set level.
            EXPECT_LE(std::abs(r.reading - r.setLevel), 128);  // within 1 dB
            EXPECT_EQ(r.unfilteredFaults, 0);
        }
    }
    RunTest();
    RunTest();
    records = ReadAll();
    // After three tests that each found the fault, the filtered code also turns 3 and its fault
    // count is 2, one behind the unfiltered count.
    EXPECT_EQ(records[1].unfiltered, 3);
    EXPECT_EQ(records[1].filtered, 3);
    EXPECT_EQ(records[1].unfilteredFaults, 3);
    EXPECT_EQ(records[1].filteredFaults, 2);
    EXPECT_EQ(records[0].unfilteredFaults, 0);
}

TEST_F(TestResultsTest, FaultyCountPicksUnitsWithSetLevelsAndTheSeedDecidesWhich) {
    config.units = 20;
    config.faultyCount = 3;
    config.testMs = 0;
    // The simulator picks the faulty units itself, and a TestEngine on the same table and config
    // must pick the same three.
    const std::set<std::uint32_t> picked = Device().Tests().FaultyAddresses();
    ASSERT_EQ(picked.size(), 3u);
    sim::AssignmentImage sameTable = sim::DefaultAssignments(config);
    EXPECT_EQ(sim::TestEngine(sameTable, config).FaultyAddresses(), picked);
    RunTest();
    const std::vector<Record> records = ReadAll();
    std::set<std::uint32_t> faulty;
    for (const Record& r : records) {
        if (r.unfiltered == 3 || r.unfiltered == 4) {
            EXPECT_NE(r.setLevel, kNone);
            // Addresses are rebuilt as channel × 1000 + branch so they can be compared with the
            // picked set.
            faulty.insert(static_cast<std::uint32_t>(r.channel * 1000 + r.branch));
        }
    }
    EXPECT_EQ(faulty, picked);
}

TEST_F(TestResultsTest, UnsetCountSpreadsUnitsWithoutSetLevel) {
    config.units = 10;
    config.unsetUnits = 5;
    config.testMs = 0;
    std::string pattern;
    for (const Record& r : ReadAll()) pattern += r.setLevel == kNone ? 'u' : 's';
    // Five of ten units without a set level are spread as every second unit, starting with unit 2.
    EXPECT_EQ(pattern, "sususususu");
}

TEST_F(TestResultsTest, ReadingsWanderFromTestToTestAndReplayWithTheSeed) {
    config.testMs = 0;
    std::set<std::int16_t> readings;
    for (int i = 0; i < 6; ++i) {
        RunTest();
        readings.insert(Read().records[0].reading);
    }
    // Six runs giving at least four distinct readings on unit 1 show that noise is added each
    // time.
    EXPECT_GE(readings.size(), 4u) << "readings should carry noise";

    // Two simulators from the same state and seed must give the same first page byte for byte,
    // while seed 2 must give a different one.
    sim::DeviceSimulator same(config, Device().State(), clock);
    sim::DeviceSimulator twin(config, Device().State(), clock);
    config.seed = 2;
    sim::DeviceSimulator other(config, Device().State(), clock);
    auto firstPage = [](sim::DeviceSimulator& device) {
        device.Serve(EncodeRequest({kTargetTests, kStart, Words({0x0100, 8})}));
        return DecodeReply(device.Serve(EncodeRequest({kTargetTests, kRead, Words({0, 0})})).reply)
            ->payload;
    };
    const Bytes page = firstPage(same);
    EXPECT_EQ(firstPage(twin), page);
    EXPECT_NE(firstPage(other), page);
}

TEST_F(TestResultsTest, SetModeCapturesReadingsAsSetLevels) {
    config.units = 10;  // unit 10 has no set level
    config.testMs = 0;
    // Mode 0x1100 stores each reading as the unit's set level, both in the results and in the
    // assignment table, with result codes of 1.
    RunTest(0x1100);
    const std::vector<Record> records = ReadAll();
    ASSERT_EQ(records.size(), 10u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].unfiltered, 1) << i;
        EXPECT_EQ(records[i].filtered, 1) << i;
        EXPECT_EQ(records[i].setLevel, records[i].reading) << i;
        EXPECT_EQ(sim::ReadAssignment(Device().State().assignments, i).setLevel, records[i].reading)
            << i;
    }
    RunTest();
    // Unit 10 had no set level before the capture; now an ordinary test gives it code 2.
    EXPECT_EQ(ReadAll()[9].unfiltered, 2) << "the captured set level now counts";
}

TEST_F(TestResultsTest, TestNotSetModeTestsOnlyUnitsWithoutSetLevel) {
    config.units = 10;
    config.testMs = 0;
    // Mode 0x0110 measures only unit 10, the one without a set level, and its result code stays 0
    // since there is nothing to compare with.
    RunTest(0x0110);
    const std::vector<Record> records = ReadAll();
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(records[i].reading, kNone) << i;
    EXPECT_NE(records[9].reading, kNone);
    EXPECT_EQ(records[9].unfiltered, 0);
    EXPECT_EQ(Read().testsRan, 1);
}

TEST_F(TestResultsTest, FilteredTestCoversOneChannelOrOneBranch) {
    config.units = 24;  // channels 1..3, branches 1..8
    config.testMs = 0;
    // Channel 2 travels as point code 18.
    ASSERT_EQ(Ask(kTargetTests, kStartFiltered, Words({0x0100, 8, 18, 0})).status, 0);
    std::vector<Record> records = ReadAll();
    for (const Record& r : records)
        EXPECT_EQ(r.reading != kNone, r.channel == 2) << r.channel << "/" << r.branch;

    // Point code 28 with branch 5 tests only channel 3 branch 5, which is index 2 × 8 + 4 = 20 in
    // table order.
    ASSERT_EQ(Ask(kTargetTests, kStartFiltered, Words({0x0100, 8, 28, 5})).status, 0);
    records = ReadAll();
    EXPECT_NE(records[2 * 8 + 4].reading, kNone);  // channel 3 branch 5
    EXPECT_EQ(records[2 * 8 + 3].reading, kNone);
    // Each filtered start counts as a test run.
    EXPECT_EQ(Read().testsRan, 2);
}

TEST_F(TestResultsTest, PagesHoldAtMost31RecordsAndFollowTheStartIndex) {
    config.units = 70;
    const struct {
        std::uint16_t start;
        int count;
        bool more;
    } cases[] = {{0, 31, true},  {31, 31, true}, {62, 8, false},
                 {69, 1, false}, {70, 0, false}, {5000, 0, false}};
    // 70 units give pages of 31, 31 and 8; a start at or past the end gives an empty page without
    // the more flag.
    for (const auto& c : cases) {
        const sim::ServeOutcome outcome = Serve({kTargetTests, kRead, Words({0, c.start})});
        // The data after the wire header stays within 470 bytes; 31 records take 10 + 31 × 14 =
        // 444 payload bytes.
        EXPECT_LE(outcome.reply.size() - wire::kHeaderSize, 470u);
        const Page page = Parse(*DecodeReply(outcome.reply));
        EXPECT_EQ(page.count, c.count) << "start " << c.start;
        EXPECT_EQ(page.more, c.more) << "start " << c.start;
    }
    // Paging through reaches every unit once, in table order.
    const std::vector<Record> all = ReadAll();
    ASSERT_EQ(all.size(), 70u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Units fill branches 1 to 8 of a channel before the next channel starts, so index 69 is
        // channel 9 branch 6.
        EXPECT_EQ(all[i].channel, static_cast<int>(i / 8 + 1));
        EXPECT_EQ(all[i].branch, static_cast<int>(i % 8 + 1));
    }
}

TEST_F(TestResultsTest, MaxRecordsShrinksPages) {
    config.units = 12;
    config.maxRecords = 5;
    // maxRecords lowers the page size to 5: starts 0 and 5 give full pages, and start 10 gives the
    // last 2.
    EXPECT_EQ(Read(0).count, 5);
    EXPECT_TRUE(Read(5).more);
    EXPECT_EQ(Read(10).count, 2);
    EXPECT_FALSE(Read(10).more);
}

TEST_F(TestResultsTest, ReadFilterSelectsChannelAndBranch) {
    config.units = 40;  // channels 1..5, branches 1..8
    const struct {
        std::uint8_t channel, branch;
        std::uint16_t start;
        int count;
    } cases[] = {{2, 0, 0, 8}, {2, 0, 6, 2}, {2, 3, 0, 1},
                 {0, 3, 0, 5}, {9, 0, 0, 0}, {2, 9, 0, 0}};
    // With 40 units, channel 2 has 8 units; start 6 skips six of those matches and leaves 2;
    // branch 3 appears once per channel, so 5 times; channel 9 and branch 9 match nothing.
    for (const auto& c : cases) {
        const Page page = ReadFiltered(c.start, c.channel, c.branch);
        EXPECT_EQ(page.count, c.count)
            << int(c.channel) << "/" << int(c.branch) << " from " << c.start;
        for (const Record& r : page.records) {
            if (c.channel != 0) {
                EXPECT_EQ(r.channel, c.channel);
            }
            if (c.branch != 0) {
                EXPECT_EQ(r.branch, c.branch);
            }
        }
    }
}

TEST_F(TestResultsTest, ResetClearsResultsFaultsAndTestsRanButSerialsGoOn) {
    // Address 1001 is channel 1 branch 1, the first unit, which fails every test.
    config.faultyAddresses = {1001};
    config.testMs = 1000;
    RunTest();
    RunTest();
    ASSERT_EQ(Read().records[0].unfilteredFaults, 2);
    Start();  // in progress when the reset comes: dropped with the results

    // Reset clears the results, fault counts and tests run, and drops the running test, but the
    // serial counter is kept.
    EXPECT_EQ(Ask(kTargetTests, kReset).status, 0);
    const Page page = Read();
    EXPECT_EQ(page.testsRan, 0);
    EXPECT_EQ(page.serialWord, 2) << "no test in progress after the reset";
    EXPECT_EQ(page.records[0].reading, kNone);
    EXPECT_EQ(page.records[0].unfilteredFaults, 0);
    EXPECT_EQ(page.records[0].filteredFaults, 0);
    // Serial 3 went to the test dropped by the reset, so the next start gets 4.
    EXPECT_EQ(Start(), 4);
}

TEST_F(TestResultsTest, UnitsFollowTheAssignmentTableAsWritten) {
    config.testMs = 0;
    RunTest();
    // Two units on channel 7, then the empty record that ends the list; old records behind it.
    sim::AssignmentImage image = Device().State().assignments;
    // Slots 0 to 2 are written into a copy of the image; the first 24 bytes sent below cover these
    // three slots.
    sim::WriteAssignment(image, 0, {7001, 3, 68, -1280});
    sim::WriteAssignment(image, 1, {7002, 4, 68, sim::kNoLevel});
    sim::WriteAssignment(image, 2, {});
    const Bytes block(image.begin(), image.begin() + 24);
    // The words 0 and 24 come before the 24 bytes, and the whole block is sent with code 0x0C01 to
    // the assignment target.
    ASSERT_EQ(Ask(kTargetAssignments, 0x0C01, Concat(Words({0, 24}), block)).status, 0);

    std::vector<Record> records = ReadAll();
    // The empty slot 2 ends the list, so the older units behind it are no longer listed.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].channel, 7);
    EXPECT_EQ(records[0].branch, 3);
    EXPECT_EQ(records[0].setLevel, -1280);
    EXPECT_EQ(records[0].reading, kNone) << "a new unit in the slot has no results yet";
    RunTest();
    records = ReadAll();
    EXPECT_EQ(records[0].unfiltered, 2);
    // Unit 2 was written with kNoLevel, so its result code is 0.
    EXPECT_EQ(records[1].unfiltered, 0);
}

TEST_F(TestResultsTest, StartTestRequestsThatCannotBeQueued) {
    config.testMs = 1000;
    // Branch 256 does not fit the byte-wide branch of a record, and the start is refused with
    // status 2.
    EXPECT_EQ(Ask(kTargetTests, kStartFiltered, Words({0x0100, 8, 18, 256})).status, 2);
    // With testMs 1000 and the clock standing still, none of these starts finishes, so the queue
    // fills and the next start is refused with status 5.
    for (std::size_t i = 0; i < sim::kMaxQueuedTests; ++i) Start();
    EXPECT_EQ(Ask(kTargetTests, kStart, Words({0x0100, 8})).status, 5);
}

}  // namespace
}  // namespace simtest
