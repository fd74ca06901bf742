// What every command's handler gets: the common options and the exit code it sets.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/common_options.h"
#include "protocol/device_frame.h"

namespace CLI {
class App;
}

struct CommandContext {
    CommonOptions common;
    int exitCode = 0;
    // Each (sub)command and what it does; the one parsed runs once parsing is complete.
    std::vector<std::pair<CLI::App*, std::function<int()>>> actions;
};

// The address argument, or nothing after one line on stderr and exit code 2.
std::optional<DeviceAddr> AddressArgument(const std::string& text, CommandContext& context);

// Each command group adds its subcommands to the application.
void AddDeviceCommands(CLI::App& app, CommandContext& context);   // ping, time, reset, permanent
void AddResultsCommands(CLI::App& app, CommandContext& context);  // test, results
void AddQACommand(CLI::App& app, CommandContext& context);
void AddAssignCommands(CLI::App& app, CommandContext& context);
void AddSchedulesCommand(CLI::App& app, CommandContext& context);
void AddSweepCommand(CLI::App& app, CommandContext& context);
