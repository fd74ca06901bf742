// A site of simulated Devices served by one process (--devices N): Device i (1..N) binds the
// i-th consecutive IPv4 address from --address and differs from the others in node id, location,
// seed and state file, so a console sweeping the range sees N distinct Devices.
#pragma once

#include <string>
#include <vector>

#include "sim/sim_config.h"

namespace sim {

inline constexpr int kMaxSiteDevices = 256;

// Why this configuration cannot be served, or an empty string. A range that would run past the
// address's last octet (x.y.z.255) or node ids past 0xFFFF are refused rather than carried over.
std::string CheckSite(const SimConfig& config);

// One configuration per Device, the first one being config itself when config.devices is 1.
// With more Devices, Device i (1-based) gets address + i - 1, nodeId + i - 1, location
// "<location> i", seed + i - 1 and, with --state FILE, the state file "FILE.i".
std::vector<SimConfig> SiteConfigs(const SimConfig& config);

}  // namespace sim
