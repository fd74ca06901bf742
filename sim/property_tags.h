// Device properties as tagged values: a 16-bit tag whose bits 14-15 give the size class of the
// value that follows (0: 1 byte, 1: 2 bytes, 2: 4 bytes, 3: a size byte, then that many bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/device_commands.h"  // the tags

namespace sim::tags {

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
