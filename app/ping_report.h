// The ping: the identity properties it asks a Device for (code 0x0010, read properties) and the
// text report built from the tagged values of the reply.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "protocol/device_commands.h"

inline constexpr int kPingPayloadSize = kPing.minPayload;

// Tag count 6, then Name, Class, Description, Location, Date/Time and CPU up-time.
std::array<std::uint8_t, kPingPayloadSize> PingRequestPayload();

struct PingReport {
    QString text;                     // "Device <node> responded\n" and one line per entry
    std::optional<QString> location;  // the last Location entry, when the reply had one
    std::optional<QString> name;      // the Name entry, when the reply had one
};

// Reads the reply payload: a 16-bit entry count, then entries of tag, optional size byte (size
// class 3) and value. Reading stops at the first entry that would pass the end of the payload.
PingReport BuildPingReport(std::uint16_t sourceNode, const std::uint8_t* payload, int length);

// "\nCPU Up Time: 1d 02h 03m 04s" for a value counted in sixteenths of a second (rounded).
QString FormatUpTime(std::uint32_t sixteenths);
