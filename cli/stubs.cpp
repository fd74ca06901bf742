/*
 * Empty registrations: each takes the app and the context and adds nothing.
 */
#include "cli/command_context.h"
void AddQACommand(CLI::App&, CommandContext&) {}
void AddAssignCommands(CLI::App&, CommandContext&) {}
void AddSchedulesCommand(CLI::App&, CommandContext&) {}
void AddSweepCommand(CLI::App&, CommandContext&) {}
