// sweep over a simulated site: every Device found exactly once among silent addresses, in the
// time-out after the last send, in each output format.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "tests/cli/cli_fixture.h"

namespace {

// The site: Devices on 127.0.0.161-165, the rest of 127.0.0.160-179 silent.
constexpr int kFirstDevice = 161;
constexpr int kDevices = 5;
// Twenty addresses, 160 through 179, so fifteen of them stay silent.
constexpr const char* kRange = "127.0.0.160-127.0.0.179";
constexpr int kTimeoutMs = 500;

// Builds 127.0.0.x from its last part.
std::string Address(int last) { return "127.0.0." + std::to_string(last); }

class Sweep : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // One simulator process serves the whole site ("Bay 1" ... "Bay 5").
        site_.push_back(StartSim(Address(kFirstDevice),
                                 {"--devices", std::to_string(kDevices), "--location", "Bay"})
                            .release());
    }
    static void TearDownTestSuite() {
        for (SimProcess* sim : site_) delete sim;
        site_.clear();
    }
    // A simulator that did not start skips each test.
    void SetUp() override {
        for (SimProcess* sim : site_)
            if (sim == nullptr) GTEST_SKIP();
    }
    static std::vector<SimProcess*> site_;
};
std::vector<SimProcess*> Sweep::site_;

TEST_F(Sweep, FindsEveryDeviceOnceWithinTheTimeout) {
    const CliRun run =
        RunCli({"sweep", kRange, "--timeout", std::to_string(kTimeoutMs), "--concurrency", "4"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    // The whole sweep ends one time-out after the last send, not one per address: 500 ms plus a
    // second of slack, far below 20 × 500 ms.
    EXPECT_LT(run.elapsed.count(), kTimeoutMs + 1000);
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDevices)) << run.out;
    for (int i = 0; i < kDevices; ++i) {
        // Lines come in address order, each starting with the address and a space.
        EXPECT_EQ(lines[i].rfind(Address(kFirstDevice + i) + " ", 0), 0u) << lines[i];
        // Location names are numbered from 1, and the up time starts at zero days and hours.
        EXPECT_NE(lines[i].find("ZAV-SIM  Bay " + std::to_string(i + 1) + "  0d 00h"),
                  std::string::npos)
            << lines[i];
    }
    // The count of answering addresses goes to stderr.
    EXPECT_NE(run.err.find("5 of 20 addresses answered"), std::string::npos) << run.err;
}

TEST_F(Sweep, CsvAndJsonLinesListTheSameDevices) {
    const CliRun csv = RunCli({"--format", "csv", "sweep", kRange, "--timeout", "300"});
    ASSERT_EQ(csv.exitCode, 0) << Describe(csv);
    const auto rows = Lines(csv.out);
    ASSERT_EQ(rows.size(), 1u + kDevices) << csv.out;
    EXPECT_EQ(rows[0], "address,node,name,location,up_time_s");
    // The first data row is the first Device, Bay 1.
    EXPECT_EQ(rows[1].rfind(Address(kFirstDevice) + ",257,ZAV-SIM,Bay 1,", 0), 0u) << rows[1];

    const CliRun json = RunCli({"--format", "json", "sweep", kRange, "--timeout", "300"});
    std::set<std::string> found;
    for (const std::string& line : Lines(json.out))
        EXPECT_TRUE(found.insert(nlohmann::json::parse(line)["address"]).second) << line;
    EXPECT_EQ(found.size(), static_cast<std::size_t>(kDevices));
}

TEST_F(Sweep, SilentRangeGivesExit3) {
    // A range of only silent addresses gives exit 3 and nothing on stdout, within one time-out
    // plus slack.
    const CliRun run = RunCli({"sweep", "127.0.0.170-127.0.0.179", "--timeout", "300"});
    EXPECT_EQ(run.exitCode, 3) << Describe(run);
    EXPECT_TRUE(run.out.empty());
    EXPECT_LT(run.elapsed.count(), 300 + 1000);
}

}  // namespace
