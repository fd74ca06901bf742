// The ping reply as text, without widgets: the report the console shows ("Device <node>
// responded" and one line per entry) and the identity fields a tool lists per Device.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/device_commands.h"

inline constexpr int kPingRequestSize = kPing.minPayload;

// Tag count 6, then Name, Class, Description, Location, Date/Time and CPU up-time.
std::array<std::uint8_t, kPingRequestSize> PingRequestBytes();

struct PingFacts {
    std::string report;  // as the console shows it, lines separated by '\n'
    std::optional<std::string> name, deviceClass, description, location, dateTime;
    std::optional<std::uint32_t> upTime;  // sixteenths of a second
};

// Reads the reply payload: a 16-bit entry count, then entries of tag, optional size byte (size
// class 3) and value. Reading stops at the first entry that would pass the end of the payload.
// Texts come as UTF-8 (the Device sends Latin-1).
PingFacts ReadPingReply(std::uint16_t sourceNode, const std::uint8_t* payload, int length);

// "\nCPU Up Time: 1d 02h 03m 04s" for a value counted in sixteenths of a second (rounded).
std::string UpTimeLine(std::uint32_t sixteenths);
