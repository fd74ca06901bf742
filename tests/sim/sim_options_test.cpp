// Command-line parsing: accepted forms and the errors that make the simulator exit with code 2.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/device_site.h"
#include "sim/sim_options.h"

namespace {

using sim::ParsedOptions;
using sim::ParseSimOptions;
using sim::SimConfig;
using sim::SiteConfigs;

TEST(SimOptionsTest, DefaultsWithoutArguments) {
    const ParsedOptions parsed = ParseSimOptions({});
    // Run means the simulator starts with the config; Help, Version and Error are the other
    // outcomes.
    ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::Run);
    EXPECT_EQ(parsed.config.address, "127.0.0.1");
    EXPECT_EQ(parsed.config.port, 65280);
    EXPECT_EQ(parsed.config.nodeId, 0x0101);
    EXPECT_EQ(parsed.config.testMs, 3000);
    EXPECT_EQ(parsed.config.maxRecords, 31);
    EXPECT_EQ(parsed.config.stopAfter, -1);  // never falls silent
    // -1 leaves byte corruption off, just as -1 for stopAfter means never falling silent.
    EXPECT_EQ(parsed.config.corruptWriteByte, -1);
}

TEST(SimOptionsTest, AcceptedValues) {
    const struct {
        std::vector<std::string> args;
        // Both '--option value' and '--option=value' are accepted, and numbers may be decimal or
        // 0x hex.
        std::function<bool(const SimConfig&)> check;
    } cases[] = {
        {{"--address", "127.0.0.25"}, [](const SimConfig& c) { return c.address == "127.0.0.25"; }},
        {{"--port=0"}, [](const SimConfig& c) { return c.port == 0; }},
        {{"--node-id", "0x0A0B"}, [](const SimConfig& c) { return c.nodeId == 0x0A0B; }},
        {{"--node-id", "513"}, [](const SimConfig& c) { return c.nodeId == 513; }},
        {{"--location", "Shaft 3"}, [](const SimConfig& c) { return c.location == "Shaft 3"; }},
        {{"--units", "336", "--unset", "0"},
         [](const SimConfig& c) { return c.units == 336 && c.unsetUnits == 0; }},
        {{"--faulty", "3"}, [](const SimConfig& c) { return c.faultyCount == 3; }},
        {{"--faulty-zav", "1001,0x7D2"},
         [](const SimConfig& c) {
             // 0x7D2 is 2002, so the list mixes decimal and hex entries.
             return c.faultyAddresses == std::vector<std::uint32_t>{1001, 2002};
         }},
        {{"--test-seconds", "0"}, [](const SimConfig& c) { return c.testMs == 0; }},
        {{"--test-seconds", "1.5"}, [](const SimConfig& c) { return c.testMs == 1500; }},
        {{"--max-records", "5", "--max-block", "100"},
         [](const SimConfig& c) { return c.maxRecords == 5 && c.maxBlock == 100; }},
        {{"--drop", "0.25", "--delay-ms", "250"},
         [](const SimConfig& c) { return c.dropShare == 0.25 && c.delayMs == 250; }},
        {{"--drop-code", "0x0C0A", "--drop-code", "16"},
         [](const SimConfig& c) {
             // Code 16 in decimal is 0x0010, and repeating the option adds to the set.
             return c.dropCodes == std::set<std::uint16_t>{0x0C0A, 0x0010};
         }},
        {{"--error", "0x0C0A=7", "--error=16=255"},
         [](const SimConfig& c) {
             // In '--error=16=255' the first '=' ends the option name and the second splits the
             // code from the status.
             return c.errorStatus.at(0x0C0A) == 7 && c.errorStatus.at(0x0010) == 255;
         }},
        {{"--state", "/tmp/s.txt", "--verbose", "--seed", "18446744073709551615"},
         [](const SimConfig& c) {
             // The largest 64-bit value must parse without loss.
             return c.stateFile == "/tmp/s.txt" && c.verbose && c.seed == ~0ULL;
         }},
        {{"--pcap=/tmp/sim.pcap"},
         [](const SimConfig& c) { return c.pcapFile == "/tmp/sim.pcap"; }},
        {{"--stop-after", "0"}, [](const SimConfig& c) { return c.stopAfter == 0; }},
        {{"--stop-after=12", "--corrupt-write-byte", "0xA7F"},
         [](const SimConfig& c) { return c.stopAfter == 12 && c.corruptWriteByte == 2687; }},
        {{"--corrupt-write-byte", "0"}, [](const SimConfig& c) { return c.corruptWriteByte == 0; }},
    };
    for (const auto& c : cases) {
        const ParsedOptions parsed = ParseSimOptions(c.args);
        // ASSERT stops at the first refused case and prints the parser's error.
        ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::Run) << c.args[0] << ": " << parsed.error;
        EXPECT_TRUE(c.check(parsed.config)) << c.args[0];
    }
}

TEST(SimOptionsTest, RejectedArgumentsNameTheProblem) {
    const struct {
        // args is a complete command line, and error is a fragment that must appear in the
        // parser's message.
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--port", "65536"}, "invalid value '65536' for --port"},
        {{"--port", "-1"}, "for --port"},
        {{"--port", "12ab"}, "for --port"},
        {{"--port", ""}, "for --port"},
        {{"--port"}, "--port needs a value"},
        {{"--address", "localhost"}, "for --address"},
        {{"--units", "337"}, "for --units"},
        {{"--units", "10", "--unset", "11"}, "--unset 11 exceeds --units 10"},
        {{"--units", "4", "--faulty", "5"}, "--faulty 5 exceeds --units 4"},
        {{"--faulty-zav", "12,,13"}, "for --faulty-zav"},
        {{"--faulty-zav", "0"}, "for --faulty-zav"},
        {{"--test-seconds", "-1"}, "for --test-seconds"},
        {{"--test-seconds", "nan"}, "for --test-seconds"},
        {{"--max-records", "0"}, "for --max-records"},
        {{"--max-records", "32"}, "for --max-records"},
        {{"--max-block", "453"}, "for --max-block"},
        {{"--drop", "1.5"}, "for --drop"},
        {{"--pcap", ""}, "for --pcap"},
        {{"--error", "0x0C0A"}, "for --error"},
        {{"--error", "0x0C0A=256"}, "for --error"},
        {{"--name", std::string(101, 'n')}, "for --name"},
        {{"--frobnicate", "1"}, "unknown option --frobnicate"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--devices", "0"}, "for --devices"},
        {{"--stop-after", "-1"}, "for --stop-after"},
        {{"--stop-after", "1000000001"}, "for --stop-after"},
        {{"--corrupt-write-byte", "2688"}, "invalid value '2688' for --corrupt-write-byte"},
        {{"--corrupt-write-byte"}, "--corrupt-write-byte needs a value"},
        {{"--devices", "257"}, "for --devices"},
        {{"--address", "10.0.0.250", "--devices", "7"},
         "--devices 7 from 10.0.0.250 runs past 10.0.0.255"},
        {{"--node-id", "0xFFFE", "--devices", "3"}, "runs past node id 65535"},
    };
    for (const auto& c : cases) {
        const ParsedOptions parsed = ParseSimOptions(c.args);
        // Every case must fail outright, even when the options around it are valid.
        EXPECT_EQ(parsed.outcome, ParsedOptions::Outcome::Error) << c.args[0];
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
}

TEST(SimOptionsTest, HelpWinsOverEverythingElse) {
    // Help is chosen even with a later unknown option that would otherwise be an error.
    EXPECT_EQ(ParseSimOptions({"--port", "1", "--help", "--bogus"}).outcome,
              ParsedOptions::Outcome::Help);
    // The usage text must list these options with their value names.
    EXPECT_NE(sim::SimUsage().find("--drop-code CODE"), std::string::npos);
    EXPECT_NE(sim::SimUsage().find("--pcap FILE"), std::string::npos);
    EXPECT_NE(sim::SimUsage().find("--stop-after N"), std::string::npos);
    EXPECT_NE(sim::SimUsage().find("--corrupt-write-byte N"), std::string::npos);
}

TEST(SimOptionsTest, DevicesOfASiteDifferInAddressNodeLocationSeedAndStateFile) {
    const ParsedOptions parsed = ParseSimOptions(
        {"--address", "10.1.2.250", "--devices", "6", "--node-id", "0x200", "--location", "Tunnel",
         "--seed", "9", "--state", "/tmp/site", "--units", "12"});
    ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::Run) << parsed.error;
    // Six Devices starting at .250 use .250 to .255, exactly the number that fit.
    const std::vector<SimConfig> site = SiteConfigs(parsed.config);
    ASSERT_EQ(site.size(), 6u);
    for (std::size_t i = 0; i < site.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        // Device i takes the base address, node id and seed, each plus i.
        EXPECT_EQ(site[i].address, "10.1.2." + std::to_string(250 + i));
        EXPECT_EQ(site[i].nodeId, 0x200 + i);
        // Location and state file gain the Device's 1-based number, as ' 1' and '.1'.
        EXPECT_EQ(site[i].location, "Tunnel " + number);
        EXPECT_EQ(site[i].seed, 9 + i);
        EXPECT_EQ(site[i].stateFile, "/tmp/site." + number);
        EXPECT_EQ(site[i].units, 12);
        // Each expanded configuration describes a single Device.
        EXPECT_EQ(site[i].devices, 1);
    }
    // One Device keeps its configuration untouched: no suffixes.
    const std::vector<SimConfig> single =
        SiteConfigs(ParseSimOptions({"--state", "/tmp/one"}).config);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].stateFile, "/tmp/one");
    // 'Test Bench' is the default location, kept here without a number.
    EXPECT_EQ(single[0].location, "Test Bench");
}

TEST(SimOptionsTest, VersionIsAnsweredInsteadOfRunning) {
    EXPECT_EQ(ParseSimOptions({"--version"}).outcome, ParsedOptions::Outcome::Version);
    // Version also wins over an unknown option placed after it.
    EXPECT_EQ(ParseSimOptions({"--units", "4", "--version", "--bogus"}).outcome,
              ParsedOptions::Outcome::Version);
    EXPECT_NE(sim::SimUsage().find("--version"), std::string::npos);
}

}  // namespace
