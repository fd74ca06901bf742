// test and results against the simulator: the queued serial, every page of a result set in each
// format, --wait bounded by the time-out, and --fail-on-fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/results/results_export.h"
#include "tests/cli/cli_fixture.h"

namespace {

constexpr const char* kDevice = "127.0.0.184";  // 36 units, 5 records per page
constexpr const char* kFaulty = "127.0.0.185";  // two faulty units
constexpr const char* kSlow = "127.0.0.186";    // a test takes 30 s
constexpr int kUnits = 36;

// Three simulators shared by every test in the suite, owned through raw pointers from
// SetUpTestSuite to TearDownTestSuite; tests queue tests on them, so Device state such as the
// serial number carries over between tests.
class Results : public testing::Test {
protected:
    static void SetUpTestSuite() {
        device_ = StartSim(kDevice, {"--test-seconds", "0.2", "--max-records", "5"}).release();
        faulty_ = StartSim(kFaulty, {"--test-seconds", "0.2", "--faulty", "2"}).release();
        slow_ = StartSim(kSlow, {"--test-seconds", "30"}).release();
    }
    static void TearDownTestSuite() {
        delete device_;
        delete faulty_;
        delete slow_;
        device_ = faulty_ = slow_ = nullptr;
    }
    void SetUp() override {
        // If any simulator failed to start, every test in the suite is skipped.
        if (device_ == nullptr || faulty_ == nullptr || slow_ == nullptr) GTEST_SKIP();
    }
    // Starts a test and reads its results once it has run.
    static CliRun TestAndRead(const char* address, std::vector<std::string> resultArgs) {
        // The test command must succeed; results then runs with --wait followed by the caller's
        // extra options.
        const CliRun test = RunCli({"test", address});
        EXPECT_EQ(test.exitCode, 0) << Describe(test);
        std::vector<std::string> args{"results", address, "--wait"};
        args.insert(args.end(), resultArgs.begin(), resultArgs.end());
        return RunCli(args);
    }
    static SimProcess* device_;
    static SimProcess* faulty_;
    static SimProcess* slow_;
};
SimProcess* Results::device_ = nullptr;
SimProcess* Results::faulty_ = nullptr;
SimProcess* Results::slow_ = nullptr;

TEST_F(Results, TestPrintsTheQueuedSerialNumber) {
    const CliRun text = RunCli({"test", kDevice});
    ASSERT_EQ(text.exitCode, 0) << Describe(text);
    EXPECT_EQ(text.out.rfind("Device queued test serial number ", 0), 0u) << text.out;
    // 33 is the length of the prefix checked above, so stoul reads the number after it.
    const unsigned serial = std::stoul(text.out.substr(33));

    const CliRun json =
        RunCli({"test", kDevice, "--channel", "2", "--branch", "3", "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << Describe(json);
    // The next test queued on the same Device gets a serial one higher.
    EXPECT_EQ(nlohmann::json::parse(json.out)["serial"], serial + 1);
}

TEST_F(Results, TextIsTheConsolesReportOverEveryPage) {
    const CliRun run = TestAndRead(kDevice, {});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    const auto lines = Lines(run.out);
    // Four heading lines, then one line per unit: 36 records over eight pages of five, the last
    // page holding one.
    ASSERT_EQ(lines.size(), 4u + kUnits) << run.out;
    EXPECT_EQ(lines[0].rfind("Serial Number: ", 0), 0u);
    EXPECT_EQ(lines[2], "      Delta Chan Branch Set Lvl Reading  Unfiltered    Filtered");
    EXPECT_EQ(lines[3], "Item   Time  ID   Num    (dBu)   (dBu)  Result Flts  Result Flts");
    // Numbered once each across the pages of five.
    for (int item = 1; item <= kUnits; ++item)
        EXPECT_EQ(std::stoi(lines[3 + item].substr(0, 4)), item) << lines[3 + item];
}

TEST_F(Results, CsvAndJsonCarryEveryRecordWithEmptyLevelsForNoSet) {
    // The count of NO SET lines in the text report is the reference for the CSV and JSON checks
    // below.
    const CliRun text = TestAndRead(kDevice, {});
    const auto textLines = Lines(text.out);
    const auto noSet = std::count_if(textLines.begin(), textLines.end(), [](const std::string& l) {
        return l.find("NO SET") != std::string::npos;
    });
    ASSERT_GT(noSet, 0);

    // No --wait here, as TestAndRead has already waited for the run on this Device.
    const CliRun csv = RunCli({"results", kDevice, "--format", "csv", "--stats"});
    ASSERT_EQ(csv.exitCode, 0) << Describe(csv);
    const auto rows = Lines(csv.out);
    // A header row plus one row per unit.
    ASSERT_EQ(rows.size(), 1u + kUnits) << csv.out;
    EXPECT_EQ(rows[0], ResultsCsvHeader(true));
    // A row without a set level has an empty field, seen as two adjacent commas before the OK
    // result.
    EXPECT_EQ(std::count_if(rows.begin() + 1, rows.end(),
                            [](const std::string& r) {
                                return r.find(",,") != std::string::npos &&
                                       r.find(",,") < r.find("OK");
                            }),
              noSet)
        << csv.out;
    // Every row has 13 fields, empty ones included.
    for (auto row = rows.begin() + 1; row != rows.end(); ++row)
        EXPECT_EQ(std::count(row->begin(), row->end(), ','), 12) << *row;

    const CliRun json = RunCli({"results", kDevice, "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << Describe(json);
    const auto document = nlohmann::json::parse(json.out);
    ASSERT_EQ(document["records"].size(), static_cast<std::size_t>(kUnits));
    EXPECT_EQ(document["records"][0]["item"], 1);
    // In JSON a missing set level is null, once for each NO SET line of the text report.
    EXPECT_EQ(std::count_if(document["records"].begin(), document["records"].end(),
                            [](const nlohmann::json& r) { return r["set_level_dbu"].is_null(); }),
              noSet);
}

TEST_F(Results, FailOnFaultGivesExit5OnlyWithFaults) {
    const CliRun faulty = TestAndRead(kFaulty, {"--fail-on-fault"});
    EXPECT_EQ(faulty.exitCode, 5) << Describe(faulty);
    EXPECT_NE(faulty.out.find("FAULT"), std::string::npos) << faulty.out;

    // Without --fail-on-fault, faults still give exit 0.
    const CliRun lenient = RunCli({"results", kFaulty});
    EXPECT_EQ(lenient.exitCode, 0) << Describe(lenient);
    const CliRun clean = TestAndRead(kDevice, {"--fail-on-fault"});
    EXPECT_EQ(clean.exitCode, 0) << Describe(clean);
}

TEST_F(Results, WaitEndsAtTheTimeoutWhileTheTestRuns) {
    // The 30 s test is still running when results is asked to wait for it.
    ASSERT_EQ(RunCli({"test", kSlow}).exitCode, 0);
    const CliRun run = RunCli({"results", kSlow, "--wait", "--timeout", "600"});
    // Exit 3 with a note on stderr, rather than waiting for the whole test.
    EXPECT_EQ(run.exitCode, 3) << Describe(run);
    EXPECT_NE(run.err.find("still in progress"), std::string::npos) << Describe(run);
    // The wait stops at the 600 ms time-out, with one second of slack.
    EXPECT_LT(run.elapsed.count(), 600 + 1000);
}

}  // namespace
