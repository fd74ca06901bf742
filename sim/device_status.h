// Status bytes the simulated Device answers with.
#pragma once

#include <cstdint>

namespace sim::status {

inline constexpr std::uint8_t kOk = 0;
inline constexpr std::uint8_t kUnknownCommand = 1;  // no such code for that target
inline constexpr std::uint8_t kBadRequest = 2;  // payload too short, inconsistent or out of range
inline constexpr std::uint8_t kRejected = 3;    // wrong confirmation word
inline constexpr std::uint8_t kSaveFailed = 4;  // the state file could not be written
inline constexpr std::uint8_t kBusy = 5;        // too many tests queued

}  // namespace sim::status
