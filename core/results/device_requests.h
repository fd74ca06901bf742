// Commands of the tests-and-results side and their payloads, built apart from the window so that
// the bytes can be checked alone. All words little-endian.
#pragma once

#include <array>
#include <cstdint>

#include "core/results/device_time.h"
#include "protocol/device_commands.h"

// Start a test (mode 0) or a set-level capture (mode 1). Channel and branch are the item indices
// of the filter lists (0 = all). On one channel the channel travels as a point code,
// (channel - 1) * 10 + 8, unlike the plain channel number of the read-results filter.
struct StartTestRequest {
    const DeviceCommand* command = &kStartTestAll;
    std::uint16_t length = 4;
    std::array<std::uint8_t, 8> payload{};
};
StartTestRequest BuildStartTest(int setMode, bool testNotSet, int channelIndex, int branchIndex);

// The read-results filter: word 0, the start index, then on one channel its index and the branch
// index. Returns the payload length, 4 or 6; the start index is 0.
int BuildResultsFilter(int channelIndex, int branchIndex, std::uint8_t (&filter)[6]);

// Writes the Device's date and time properties: count 2, then (tag, word) for date and time.
std::array<std::uint8_t, 10> BuildSetTimePayload(DosDateTime when);

// The confirmation word 0x5AA5 that the make-permanent command must carry.
inline constexpr std::array<std::uint8_t, 2> kMakePermanentPayload{
    static_cast<std::uint8_t>(kMakePermanentConfirmation),
    static_cast<std::uint8_t>(kMakePermanentConfirmation >> 8)};
