// Bad input gets one clear line on stderr and exit 2, before anything is sent; --help and
// --version say what they must.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/cli/cli_fixture.h"

namespace {

// One bad command line and a piece of the error text it must produce.
struct UsageCase {
    std::vector<std::string> args;
    std::string errorText;
};

// Test names show the command line.
void PrintTo(const UsageCase& c, std::ostream* out) {
    // gtest calls PrintTo to show a parameter; each argument is followed by a space.
    for (const std::string& arg : c.args) *out << arg << ' ';
}

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, OneLineOnStderrAndExit2) {
    // No simulator runs for these cases, so each must be rejected while the arguments are parsed.
    const CliRun run = RunCli(GetParam().args, 5000);
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_TRUE(run.out.empty()) << Describe(run);
    EXPECT_NE(run.err.find(GetParam().errorText), std::string::npos) << Describe(run);
    // Exactly one line on stderr.
    EXPECT_EQ(Lines(run.err).size(), 1u) << Describe(run);
}

// A bad address part is named by its position, also inside a sweep range, and a range must not run
// downwards.
INSTANTIATE_TEST_SUITE_P(
    Cli, UsageErrors,
    testing::Values(
        UsageCase{{"ping", "127.0.0.256"}, "address part 4 of 127.0.0.256 is above 255"},
        UsageCase{{"ping", "300.0.0.1"}, "address part 1 of 300.0.0.1 is above 255"},
        UsageCase{{"ping", "127.0.0"}, "not an IPv4 address"},
        UsageCase{{"frobnicate", "127.0.0.1"}, "unknown command frobnicate"},
        UsageCase{{"results", "127.0.0.190", "--channel", "17"}, "--channel"},
        UsageCase{{"results", "127.0.0.190", "--branch", "2"}, "--branch needs --channel"},
        UsageCase{{"time", "127.0.0.190", "--set", "2024-13-01T00:00:00"}, "--set takes"},
        UsageCase{{"sweep", "127.0.0.20-127.0.0.10"}, "must run upwards"},
        UsageCase{{"sweep", "127.0.0.1-127.0.1.300"}, "address part 4 of 127.0.1.300"},
        UsageCase{{"schedules", "127.0.0.190", "--name", "x"}, "needs --slot"},
        UsageCase{{"qa", "127.0.0.190"}, "--cycles"}));

TEST(CliHelp, ListsExitCodesAndTheSweepsConcurrency) {
    const CliRun help = RunCli({"--help"}, 5000);
    EXPECT_EQ(help.exitCode, 0);
    // The exit code table must list the codes that the other suites check.
    for (const char* text :
         {"Exit codes:", "3  no reply in time", "5  faults found", "6  file error"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;

    const CliRun sweep = RunCli({"sweep", "--help"}, 5000);
    // sweep has its own help text.
    EXPECT_NE(sweep.out.find("No burst waits for its replies"), std::string::npos) << sweep.out;
}

TEST(CliVersion, IsTheProjectVersion) {
    const CliRun run = RunCli({"--version"}, 5000);
    EXPECT_EQ(run.exitCode, 0);
    // ZAV_VERSION is a string literal macro, joined with the surrounding literals at compile time.
    EXPECT_EQ(run.out, "zav-cli " ZAV_VERSION "\n");
}

}  // namespace
