/*
 * Serves block reads and writes against any table image passed as a span. A 16-bit little-endian
 * offset and count lead each request and each read reply.
 */
#include "sim/block_transfer.h"

#include <algorithm>

#include "sim/device_status.h"
#include "transport/wire.h"

namespace sim {

BlockRead ReadBlock(std::span<const std::uint8_t> table, std::span<const std::uint8_t> request,
                    std::size_t maxBytes, std::vector<std::uint8_t>& payload) {
    BlockRead reply;
    payload.clear();
    if (request.size() < 4) {
        reply.status = status::kBadRequest;
        return reply;
    }
    const std::size_t offset = le::ReadU16(request.data());
    const std::size_t wanted = le::ReadU16(request.data() + 2);
    // An offset exactly at the table's end passes this check and yields a zero-byte reply with
    // more clear.
    if (offset > table.size()) {
        reply.status = status::kBadRequest;
        return reply;
    }
    // The count is clipped to the table's end and then to maxBytes, and more is set only when
    // maxBytes cut it. For example, with a 1000-byte table, offset 960, 100 wanted and maxBytes
    // 32: 40 are available, 32 are sent, and more is set.
    const std::size_t available = std::min(wanted, table.size() - offset);
    const std::size_t count = std::min(available, maxBytes);
    reply.more = count < available;
    payload.resize(4 + count);
    le::WriteU16(payload.data(), static_cast<std::uint16_t>(offset));
    le::WriteU16(payload.data() + 2, static_cast<std::uint16_t>(count));
    std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(offset), count, payload.begin() + 4);
    return reply;
}

std::uint8_t WriteBlock(std::span<std::uint8_t> table, std::span<const std::uint8_t> request) {
    if (request.size() < 4) return status::kBadRequest;
    const std::size_t offset = le::ReadU16(request.data());
    const std::size_t count = le::ReadU16(request.data() + 2);
    // Both checks run before the copy, so a refused write leaves the table untouched.
    if (request.size() != 4 + count || offset + count > table.size()) return status::kBadRequest;
    std::copy_n(request.begin() + 4, count, table.begin() + static_cast<std::ptrdiff_t>(offset));
    return status::kOk;
}

std::size_t WholeRecords(std::size_t limit, std::size_t recordSize) {
    // A limit of 100 with 14-byte records gives 98; a limit of 10 stays 10.
    return limit < recordSize ? limit : limit - limit % recordSize;
}

}  // namespace sim
