// Device addresses as typed on the command line: dotted IPv4, each part 0..255.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/device_frame.h"

// The address, or nothing with `error` set to one line saying what is wrong.
std::optional<DeviceAddr> ParseDeviceAddress(std::string_view text, std::string& error);
std::string DeviceAddressText(DeviceAddr address);

// As a number with the first octet most significant, so that ranges count up.
inline std::uint32_t AddressNumber(DeviceAddr address) {
    return (address & 0xFFu) << 24 | ((address >> 8) & 0xFFu) << 16 |
           ((address >> 16) & 0xFFu) << 8 | (address >> 24);
}
inline DeviceAddr AddressFromNumber(std::uint32_t number) { return AddressNumber(number); }
