// Everything the simulator's command line can set, with the defaults a bare start uses.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "protocol/device_commands.h"

namespace sim {

inline constexpr int kMaxUnits = 336;
// Most result records that fit the console's 470-byte reply buffer: (470 - 14 - 10) / 14.
inline constexpr int kMaxRecordsPerReply = 31;
// Most table bytes one block-read reply can carry: 470 - 14 (data block head) - 4 (offset, count).
inline constexpr int kMaxBlockBytes = kMaxReadBlockBytes;

struct SimConfig {
    std::string address = "127.0.0.1";
    std::uint16_t port = 65280;
    std::uint16_t nodeId = 0x0101;
    // Devices served by this process, on consecutive addresses from `address` (see device_site.h).
    int devices = 1;

    // Identity reported by ping.
    std::string name = "ZAV-SIM";
    std::string deviceClass = "ZAV Supervision Frame";
    std::string description = "Simulated supervision Device";
    std::string location = "Test Bench";

    // Population of ZAV units and their behaviour.
    int units = 36;
    int unsetUnits = -1;                         // -1: every tenth unit has no set level
    int faultyCount = 0;                         // units picked by the seed to read out of range
    std::vector<std::uint32_t> faultyAddresses;  // ZAV addresses named on the command line
    std::uint64_t seed = 1;
    int testMs = 3000;

    // Reply sizes.
    int maxRecords = kMaxRecordsPerReply;
    int maxBlock = 0;  // 0: as many whole table records as fit

    std::string stateFile;
    std::string pcapFile;  // every datagram received and sent goes here when set

    // Fault injection.
    double dropShare = 0.0;
    std::set<std::uint16_t> dropCodes;
    int delayMs = 0;
    std::map<std::uint16_t, std::uint8_t> errorStatus;  // command code -> forced status
    int stopAfter = -1;         // requests answered before the Device falls silent; -1: never
    int corruptWriteByte = -1;  // assignment table byte spoilt by every write covering it; -1: none

    bool verbose = false;
};

}  // namespace sim
