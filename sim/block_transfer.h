// Block reads and writes of a Device table image, the same for every table target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

struct BlockRead {
    std::uint8_t status = 0;
    bool more = false;  // the reply's flag 0x80: more of what was asked follows
};

// Request payload: offset, count (16 bits each). Answers from offset with at most maxBytes of
// what was asked, clipped to the table's end, into payload (offset, count, data; its storage
// reused); an offset beyond the end is a bad request and leaves payload empty.
BlockRead ReadBlock(std::span<const std::uint8_t> table, std::span<const std::uint8_t> request,
                    std::size_t maxBytes, std::vector<std::uint8_t>& payload);

// Request payload: offset, count, then exactly count bytes, all inside the table. Returns the
// status; the table changes only when it is 0.
std::uint8_t WriteBlock(std::span<std::uint8_t> table, std::span<const std::uint8_t> request);

// Largest multiple of recordSize within limit (limit itself when it is below one record).
std::size_t WholeRecords(std::size_t limit, std::size_t recordSize);

}  // namespace sim
