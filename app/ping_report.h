// The ping: the identity properties it asks a Device for (code 0x0010, read properties) and the
// text report built from the tagged values of the reply.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

inline constexpr std::uint16_t kPingTarget = 0x0000;
inline constexpr std::uint16_t kPingCode = 0x0010;

// Property tags (size-class bits 14-15 clear).
inline constexpr std::uint16_t kTagName = 0x0002;
inline constexpr std::uint16_t kTagClass = 0x000C;
inline constexpr std::uint16_t kTagDescription = 0x0821;
inline constexpr std::uint16_t kTagLocation = 0x0822;
inline constexpr std::uint16_t kTagDateTime = 0x0C34;
inline constexpr std::uint16_t kTagUpTime = 0x0865;

inline constexpr int kPingPayloadSize = 14;

// Tag count 6, then Name, Class, Description, Location, Date/Time and CPU up-time.
std::array<std::uint8_t, kPingPayloadSize> PingRequestPayload();

struct PingReport {
    QString text;                     // "Device <node> responded\n" and one line per entry
    std::optional<QString> location;  // the last Location entry, when the reply had one
};

// Reads the reply payload: a 16-bit entry count, then entries of tag, optional size byte (size
// class 3) and value. Reading stops at the first entry that would pass the end of the payload.
PingReport BuildPingReport(std::uint16_t sourceNode, const std::uint8_t* payload, int length);

// "\nCPU Up Time: 1d 02h 03m 04s" for a value counted in sixteenths of a second (rounded).
QString FormatUpTime(std::uint32_t sixteenths);
