// schedules: the list as the editor shows it, and one record changed and read back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"

namespace {

constexpr const char* kDevice = "127.0.0.192";

TEST(Schedules, ListAndChangeOneRecord) {
    const auto sim = StartSim(kDevice);
    // Here a simulator that does not start fails the test instead of skipping it.
    ASSERT_NE(sim, nullptr);

    const CliRun list = RunCli({"schedules", kDevice});
    ASSERT_EQ(list.exitCode, 0) << Describe(list);
    const auto lines = Lines(list.out);
    // The simulator holds 20 schedule records, one listing line each.
    ASSERT_EQ(lines.size(), 20u) << list.out;
    EXPECT_EQ(lines[0].rfind("Rec: 1  Seq: ", 0), 0u) << lines[0];

    // The name holds a comma and quotes to exercise CSV quoting; the days are given as mon,sun.
    const CliRun change = RunCli({"schedules", kDevice, "--slot", "4", "--name", "Night, \"B\"",
                                  "--start", "01:30:00", "--stop", "05:00:00", "--interval",
                                  "00:30:00", "--sequence", "44", "--active", "--days", "mon,sun"});
    ASSERT_EQ(change.exitCode, 0) << Describe(change);
    EXPECT_EQ(change.out, "Rec: 4  Seq: 44 - Night, \"B\" (Active)\n");

    const CliRun csv = RunCli({"--format", "csv", "schedules", kDevice, "--slot", "4"});
    ASSERT_EQ(csv.exitCode, 0) << Describe(csv);
    // CSV doubles the quotes inside the quoted name and lists sun before mon.
    EXPECT_EQ(Lines(csv.out).at(1).rfind(
                  "4,44,\"Night, \"\"B\"\"\",1,\"sun,mon\",01:30:00,05:00:00,00:30:00,", 0),
              0u)
        << csv.out;

    const CliRun json = RunCli({"--format", "json", "schedules", kDevice});
    int shown = 0;
    // JSON output has one object per line.
    for (const std::string& line : Lines(json.out)) {
        const auto record = nlohmann::json::parse(line);
        if (record["slot"] == 4) {
            EXPECT_EQ(record["name"], "Night, \"B\"");
        }
        ++shown;
    }
    // All 20 records are still listed after the change.
    EXPECT_EQ(shown, 20);
}

}  // namespace
