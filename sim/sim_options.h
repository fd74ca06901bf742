// Command line of zav-device-sim: parsing and usage text.
#pragma once

#include <string>
#include <vector>

#include "sim/sim_config.h"

namespace sim {

struct ParsedOptions {
    enum class Outcome { Run, Help, Version, Error };
    Outcome outcome = Outcome::Run;
    SimConfig config;
    std::string error;  // for Outcome::Error: one line naming the option and what was wrong
};

// args excludes the program name. Accepts "--option value" and "--option=value".
ParsedOptions ParseSimOptions(const std::vector<std::string>& args);

std::string SimUsage();

}  // namespace sim
