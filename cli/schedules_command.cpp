#include "cli/command_context.h"
void AddSchedulesCommand(CLI::App&, CommandContext&) {}
