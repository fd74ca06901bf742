// The --state file: a versioned text file holding a DeviceState.
//
//   zav-device-sim state 1
//   clock-offset <seconds>
//   assignment <slot 0..335> <16 hex digits: the record's 8 bytes>     (every slot once)
//   schedule <slot 0..19> <72 hex digits: the record's 36 bytes>        (every slot once)
//
// Lines may come in any order; blank lines and lines starting with '#' are ignored.
#pragma once

#include <string>

#include "sim/device_state.h"

namespace sim {

struct StateLoad {
    enum class Outcome { Loaded, Missing, Corrupt };
    Outcome outcome = Outcome::Missing;
    DeviceState state;
    std::string error;  // for Corrupt: what was wrong and on which line
};

StateLoad LoadStateFile(const std::string& path);

// Writes a temporary file of a unique name beside path, syncs it, renames it over path and syncs
// the folder, so neither a failed save nor a power loss leaves a half-written state behind, and
// savers sharing a folder never share a temporary file. Returns an empty string on success, else
// the reason.
std::string SaveStateFile(const std::string& path, const DeviceState& state);

std::string FormatState(const DeviceState& state);
// Empty error on success.
std::string ParseState(const std::string& text, DeviceState& state);

}  // namespace sim
