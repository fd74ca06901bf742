// qa against the simulator: the per-module report and summary, exit 5 with faulty units, exit 0
// without, the run's end lines on a refused or unanswered start, and the log file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/cli/cli_fixture.h"
#include "tests/core/temp_dir.h"

namespace {

constexpr const char* kClean = "127.0.0.188";
constexpr const char* kFaulty = "127.0.0.189";
constexpr const char* kRefusing = "127.0.0.190";  // start test answered with status 5
constexpr const char* kNoTests = "127.0.0.191";   // start test never answered

// Starts one simulator per scenario for the whole suite; the raw pointers own the processes from
// SetUpTestSuite until TearDownTestSuite deletes them.
class QA : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::vector<std::string> quick{"--test-seconds", "0.2"};
        // --test-seconds 0.2 keeps each simulated test short compared with the 0.3 s periods the
        // tests use.
        sims_.push_back(StartSim(kClean, quick).release());
        // --faulty 3 makes three units report faults, the count the summary lines check.
        sims_.push_back(StartSim(kFaulty, {"--test-seconds", "0.2", "--faulty", "3"}).release());
        sims_.push_back(StartSim(kRefusing, {"--error", "0x0C01=5"}).release());
        sims_.push_back(StartSim(kNoTests, {"--drop-code", "0x0C01"}).release());
    }
    static void TearDownTestSuite() {
        for (SimProcess* sim : sims_) delete sim;
        sims_.clear();
    }
    // A simulator that failed to start leaves a null entry, and then each test is skipped rather
    // than failed.
    void SetUp() override {
        for (SimProcess* sim : sims_)
            if (sim == nullptr) GTEST_SKIP();
    }
    static std::vector<SimProcess*> sims_;
};
std::vector<SimProcess*> QA::sims_;

TEST_F(QA, FaultyUnitsGiveExit5AndTheSummaryCountsThem) {
    // Two cycles, 0.3 s apart, against the Device with three faulty units.
    const CliRun run = RunCli({"qa", kFaulty, "--cycles", "2", "--period", "0.3"});
    EXPECT_EQ(run.exitCode, 5) << Describe(run);
    const auto lines = Lines(run.out);
    ASSERT_GE(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines.back(), "QA Test Finished. There are 3 modules with faults.");
    // The summary follows exactly one blank line.
    EXPECT_EQ(lines[lines.size() - 2], "");
    // The first report line starts with the serial number and the tests run, two here to match
    // --cycles 2.
    EXPECT_EQ(lines[0].rfind("Serial Number: 2, Tests Ran 2,", 0), 0u) << lines[0];
    // The QA layout: each unit's ZAV address in place of the delta time.
    EXPECT_NE(lines[4].find("1001"), std::string::npos) << lines[4];
}

TEST_F(QA, CleanRunEndsWithExit0AndIsLogged) {
    // The log goes to a scratch directory that TempDir provides.
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const auto log = dir.FilePath("qa.log");
    const CliRun run =
        RunCli({"qa", kClean, "--cycles", "1", "--period", "0.3", "--log", log.string()});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(Lines(run.out).back(), "QA Test Finished. There are no modules with faults.");
    std::ifstream in(log, std::ios::binary);
    std::ostringstream logged;
    logged << in.rdbuf();
    // The log file ends its lines with CR LF.
    EXPECT_NE(logged.str().find("There are no modules with faults.\r\n"), std::string::npos);
}

TEST_F(QA, MachineFormatsKeepTheSummaryOnStderr) {
    const CliRun run =
        RunCli({"--format", "csv", "qa", kFaulty, "--cycles", "1", "--period", "0.3"});
    EXPECT_EQ(run.exitCode, 5) << Describe(run);
    // CSV output starts with its header row on stdout, while the faults summary goes to stderr,
    // keeping stdout plain CSV.
    EXPECT_EQ(Lines(run.out).front().rfind("item,delta_s,", 0), 0u) << run.out;
    EXPECT_NE(run.err.find("3 modules with faults"), std::string::npos) << Describe(run);
}

TEST_F(QA, RefusedOrUnansweredStartEndsTheRun) {
    const CliRun refused = RunCli({"qa", kRefusing, "--cycles", "1", "--period", "0"});
    // Exit 4 when the Device answers the start with an error status.
    EXPECT_EQ(refused.exitCode, 4) << Describe(refused);
    EXPECT_NE(refused.out.find("Device responded with error status 5 to"), std::string::npos)
        << Describe(refused);
    EXPECT_NE(refused.out.find("Test Terminated!"), std::string::npos);

    // Three more tries after the first, each bounded by the time-out.
    const CliRun silent =
        RunCli({"qa", kNoTests, "--cycles", "1", "--period", "0", "--timeout", "200"});
    // Exit 3 when the start gets no reply at all.
    EXPECT_EQ(silent.exitCode, 3) << Describe(silent);
    EXPECT_NE(silent.out.find("Device failed to respond to"), std::string::npos)
        << Describe(silent);
    // Four tries of 200 ms each, plus two seconds of slack.
    EXPECT_LT(silent.elapsed.count(), 4 * 200 + 2000);
}

}  // namespace
