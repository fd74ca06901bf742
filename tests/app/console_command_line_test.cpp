// The console's own options, answered before Qt starts: the first of --help / -h / --version
// wins; anything else (Qt's options included) is left alone.
#include <gtest/gtest.h>

#include <vector>

#include "app/console_command_line.h"

namespace {

TEST(ConsoleCommandLineTest, FindsTheFirstInformationOption) {
    const struct {
        std::vector<const char*> args;  // without the program name
        ConsoleInfo expected;
    } cases[] = {
        {{}, ConsoleInfo::None},
        {{"-platform", "offscreen"}, ConsoleInfo::None},
        {{"--versions"}, ConsoleInfo::None},
        {{"--help"}, ConsoleInfo::Help},
        {{"-h"}, ConsoleInfo::Help},
        {{"--version"}, ConsoleInfo::Version},
        {{"-platform", "offscreen", "--version"}, ConsoleInfo::Version},
        {{"--version", "--help"}, ConsoleInfo::Version},
        {{"--help", "--version"}, ConsoleInfo::Help},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"zav-test-viewer"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(ConsoleInfoRequested(static_cast<int>(argv.size()), argv.data()), c.expected)
            << testing::PrintToString(c.args);
    }
}

TEST(ConsoleCommandLineTest, VersionLineAndUsageNameTheProgram) {
    EXPECT_EQ(ConsoleVersionLine(), "zav-test-viewer " ZAV_VERSION);
    EXPECT_NE(ConsoleUsage().find("Usage: zav-test-viewer"), std::string::npos);
    EXPECT_NE(ConsoleUsage().find("--version"), std::string::npos);
}

}  // namespace
