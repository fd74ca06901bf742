// Device properties as tagged values: a 16-bit tag whose bits 14-15 give the size class of the
// value that follows (0: 1 byte, 1: 2 bytes, 2: 4 bytes, 3: a size byte, then that many bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sim::tags {

inline constexpr std::uint16_t kName = 0x0002;
inline constexpr std::uint16_t kClass = 0x000C;
inline constexpr std::uint16_t kDescription = 0x0821;
inline constexpr std::uint16_t kLocation = 0x0822;
inline constexpr std::uint16_t kUpTime = 0x0865;        // sixteenths of a second since start
inline constexpr std::uint16_t kDateTimeText = 0x0C34;
inline constexpr std::uint16_t kDateWord = 0x0C35;      // MS-DOS date
inline constexpr std::uint16_t kTimeWord = 0x0C36;      // MS-DOS time
inline constexpr std::uint16_t kPropertyMask = 0x3FFF;  // the tag without its size class

// A text goes out with size class 3 and its terminating zero. Both return false, leaving out
// untouched, when the entry would make out longer than limit.
bool AppendText(std::vector<std::uint8_t>& out, std::uint16_t tag, std::string_view text,
                std::size_t limit);
bool AppendU32(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint32_t value,
               std::size_t limit);

struct Property {
    std::uint16_t tag = 0;  // size class cleared
    std::span<const std::uint8_t> value;
};

// Reads a 16-bit count and that many entries. Empty when the payload ends inside an entry.
std::optional<std::vector<Property>> ReadProperties(std::span<const std::uint8_t> payload);

// The tags a ping asks for: a 16-bit count and that many tags, size class cleared. Empty when
// the payload is shorter than its count says.
std::optional<std::vector<std::uint16_t>> ReadTagList(std::span<const std::uint8_t> payload);

}  // namespace sim::tags
