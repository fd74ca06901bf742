// The UDP port Devices listen on: 65280 unless the environment variable KVRNET_DEVICE_PORT
// names another (a whole decimal number 1..65535; anything else keeps the default).
#pragma once

#include <cstdint>

inline constexpr const char* kDevicePortVariable = "KVRNET_DEVICE_PORT";

std::uint16_t DevicePortFrom(const char* text);
std::uint16_t DevicePortFromEnvironment();
