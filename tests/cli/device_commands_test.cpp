// ping, time, reset and permanent against the simulator: every output format, and the exit codes
// of a silent address (3, within the time-out) and an injected error status (4).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "tests/cli/cli_fixture.h"

namespace {

constexpr const char* kDevice = "127.0.0.181";
constexpr const char* kRefusing = "127.0.0.182";  // answers ping and reset with status 7
constexpr const char* kSilent = "127.0.0.183";    // nothing listens here
// A location that needs quoting in CSV.
constexpr const char* kLocation = "North \"A\", tunnel";

class DeviceCommands : public testing::Test {
protected:
    // Both simulators live for the whole suite. If either fails to start, SetUp skips every test.
    static void SetUpTestSuite() {
        device_ = StartSim(kDevice, {"--location", kLocation}).release();
        // Each --error maps a request code to the status it answers with: 0x0010 gets 7 and 0x0C0B
        // gets 9.
        refusing_ = StartSim(kRefusing, {"--error", "0x0010=7", "--error", "0x0C0B=9"}).release();
    }
    static void TearDownTestSuite() {
        delete device_;
        delete refusing_;
        device_ = refusing_ = nullptr;
    }
    void SetUp() override {
        if (device_ == nullptr || refusing_ == nullptr) GTEST_SKIP() << "no simulator";
    }
    static SimProcess* device_;
    static SimProcess* refusing_;
};
SimProcess* DeviceCommands::device_ = nullptr;
SimProcess* DeviceCommands::refusing_ = nullptr;

TEST_F(DeviceCommands, PingTextIsTheConsolesReport) {
    const CliRun run = RunCli({"ping", kDevice});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    const auto lines = Lines(run.out);
    ASSERT_GE(lines.size(), 9u) << run.out;
    // lines[4] is not checked, and the date and up-time lines below are prefix tests because they
    // change between runs.
    EXPECT_EQ(lines[0], "Device 257 responded");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Name: ZAV-SIM");
    EXPECT_EQ(lines[3], "Class: ZAV Supervision Frame");
    EXPECT_EQ(lines[5], std::string("Location: ") + kLocation);
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7].rfind("Date/Time: ", 0), 0u) << lines[7];
    // The up time only has to fall within the first hour of day 0.
    EXPECT_EQ(lines[8].rfind("CPU Up Time: 0d 00h ", 0), 0u) << lines[8];
}

TEST_F(DeviceCommands, PingCsvQuotesAndJsonNamesTheSameFields) {
    const CliRun csv = RunCli({"--format", "csv", "ping", kDevice});
    ASSERT_EQ(csv.exitCode, 0) << Describe(csv);
    const auto lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 2u) << csv.out;
    EXPECT_EQ(lines[0], "address,node,name,class,description,location,date_time,up_time_s");
    // The location holds quotes and a comma, so CSV doubles each quote and wraps the field: North
    // "A", tunnel becomes "North ""A"", tunnel".
    EXPECT_EQ(lines[1].rfind(std::string(kDevice) + ",257,ZAV-SIM,ZAV Supervision Frame,"
                                                    "Simulated supervision Device,"
                                                    "\"North \"\"A\"\", tunnel\",",
                             0),
              0u)
        << lines[1];

    // --format after the command is accepted as well as before it.
    const CliRun json = RunCli({"ping", kDevice, "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << Describe(json);
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["address"], kDevice);
    EXPECT_EQ(document["node"], 257);
    EXPECT_EQ(document["location"], kLocation);
    EXPECT_TRUE(document["up_time_s"].is_number());
}

TEST_F(DeviceCommands, SilentAddressGivesExit3WithinTheTimeout) {
    const CliRun run = RunCli({"ping", kSilent, "--timeout", "400"});
    EXPECT_EQ(run.exitCode, 3) << Describe(run);
    // The 1000 ms margin covers process start-up on top of the 400 ms time-out.
    EXPECT_LT(run.elapsed.count(), 400 + 1000);
    EXPECT_NE(run.err.find("Device failed to respond"), std::string::npos) << Describe(run);
    EXPECT_TRUE(run.out.empty());
}

TEST_F(DeviceCommands, RetriesSendAgainAndStillEndInTime) {
    // --retries 2 means three sends of 200 ms each, hence at least 600 ms and under 1600.
    const CliRun run = RunCli({"reset", kSilent, "--timeout", "200", "--retries", "2"});
    EXPECT_EQ(run.exitCode, 3) << Describe(run);
    EXPECT_GE(run.elapsed.count(), 3 * 200);
    EXPECT_LT(run.elapsed.count(), 3 * 200 + 1000);
}

struct RefusedCase {
    std::vector<std::string> args;
    std::string status;
};

// Test names show the command line.
void PrintTo(const RefusedCase& c, std::ostream* out) {
    for (const std::string& arg : c.args) *out << arg << ' ';
}

// Inheriting DeviceCommands brings in its suite set-up and skip, so the refusing simulator is
// there for each case.
class RefusedCommands : public DeviceCommands, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedCommands, ErrorStatusGivesExit4) {
    std::vector<std::string> args = GetParam().args;
    // The address goes last, after the command and any options of the case.
    args.push_back(kRefusing);
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.exitCode, 4) << Describe(run);
    EXPECT_NE(run.err.find("Device responded with error status " + GetParam().status),
              std::string::npos)
        << Describe(run);
}

INSTANTIATE_TEST_SUITE_P(Cli, RefusedCommands,
                         testing::Values(RefusedCase{{"ping"}, "7"}, RefusedCase{{"time"}, "7"},
                                         RefusedCase{{"reset"}, "9"}));

TEST_F(DeviceCommands, TimeSetIsReadBackByThePing) {
    const CliRun set = RunCli({"time", kDevice, "--set", "2031-07-14T09:08:06"});
    ASSERT_EQ(set.exitCode, 0) << Describe(set);
    // Only up to the minutes is checked, since the seconds may move on before the reply is
    // printed. The date comes out day/month/year.
    EXPECT_EQ(set.out.rfind("Date/Time: 14/07/2031 09:08:", 0), 0u) << set.out;

    const CliRun json = RunCli({"--format", "json", "time", kDevice});
    ASSERT_EQ(json.exitCode, 0) << Describe(json);
    EXPECT_EQ(nlohmann::json::parse(json.out)["date_time"].get<std::string>().substr(0, 10),
              "14/07/2031");
}

TEST_F(DeviceCommands, ResetAndPermanentAreAnswered) {
    for (const char* command : {"reset", "permanent"}) {
        const CliRun run = RunCli({command, kDevice});
        EXPECT_EQ(run.exitCode, 0) << command << Describe(run);
        // Each command answers with a single line of text.
        EXPECT_EQ(Lines(run.out).size(), 1u) << run.out;
    }
}

TEST(DevicePort, PortOptionReachesADeviceOnAnotherPort) {
    // --port 0 lets the simulator take a free port, read back through Port().
    const auto sim = StartSim("127.0.0.193", {"--port", "0"});
    ASSERT_NE(sim, nullptr);
    const std::string port = std::to_string(sim->Port());

    const CliRun ping = RunCli({"ping", "127.0.0.193", "--port", port});
    EXPECT_EQ(ping.exitCode, 0) << Describe(ping);
    const CliRun sweep =
        RunCli({"sweep", "127.0.0.193-127.0.0.193", "--port", port, "--timeout", "300"});
    EXPECT_EQ(sweep.exitCode, 0) << Describe(sweep);
    // On the default port nobody answers.
    const CliRun elsewhere = RunCli({"ping", "127.0.0.193", "--timeout", "300"});
    EXPECT_EQ(elsewhere.exitCode, 3) << Describe(elsewhere);
}

}  // namespace
