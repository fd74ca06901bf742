/*
 * Encodes and decodes tagged property values. Writers append a little-endian tag whose top two
 * bits carry the size class, followed by the value, and refuse any entry that would pass the
 * caller's limit. Readers walk a counted list, bounds-checking each entry before reading it. The
 * values they return are spans into the caller's payload, so they are valid only as long as that
 * payload is.
 */
#include "sim/property_tags.h"

#include "transport/little_endian.h"

namespace sim::tags {
namespace {

void PutTag(std::vector<std::uint8_t>& out, std::uint16_t tag, unsigned sizeClass) {
    const std::uint16_t word =
        static_cast<std::uint16_t>((tag & kTagPropertyMask) | (sizeClass << 14));
    le::AppendU16(out, word);
}

}  // namespace

bool AppendText(std::vector<std::uint8_t>& out, std::uint16_t tag, std::string_view text,
                std::size_t limit) {
    // The size byte counts the terminating zero, so a text may have at most 254 characters. An
    // entry is 2 tag bytes, 1 size byte and the text with its zero, so "OK" takes 6 bytes.
    const std::size_t size = text.size() + 1;
    if (size > 255 || out.size() + 3 + size > limit) return false;
    PutTag(out, tag, 3);
    out.push_back(static_cast<std::uint8_t>(size));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return true;
}

bool AppendU32(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint32_t value,
               std::size_t limit) {
    // Two tag bytes plus a 4-byte value, written least significant byte first.
    if (out.size() + 6 > limit) return false;
    PutTag(out, tag, 2);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return true;
}

std::optional<std::vector<Property>> ReadProperties(std::span<const std::uint8_t> payload) {
    if (payload.size() < 2) return std::nullopt;
    const unsigned count = le::ReadU16(payload.data());
    std::vector<Property> properties;
    std::size_t at = 2;
    for (unsigned i = 0; i < count; ++i) {
        // Each step checks the bytes it needs before reading them, so a count larger than the
        // entries present gives nullopt instead of a read past the end.
        if (at + 2 > payload.size()) return std::nullopt;
        const std::uint16_t tag = le::ReadU16(payload.data() + at);
        at += 2;
        std::size_t size = 0;
        switch (tag >> 14) {
            case 0: size = 1; break;
            case 1: size = 2; break;
            case 2: size = 4; break;
            default:
                if (at + 1 > payload.size()) return std::nullopt;
                // Size class 3 takes its length from this byte, so values run from 0 to 255 bytes.
                size = payload[at++];
                break;
        }
        if (at + size > payload.size()) return std::nullopt;
        properties.push_back(
            {static_cast<std::uint16_t>(tag & kTagPropertyMask), payload.subspan(at, size)});
        at += size;
    }
    return properties;
}

std::optional<std::vector<std::uint16_t>> ReadTagList(std::span<const std::uint8_t> payload) {
    if (payload.size() < 2) return std::nullopt;
    const std::size_t count = le::ReadU16(payload.data());
    // Every tag is bounds-checked up front; a count of 3, for example, needs 2 + 6 = 8 bytes.
    if (payload.size() < 2 + 2 * count) return std::nullopt;
    std::vector<std::uint16_t> tags;
    for (std::size_t i = 0; i < count; ++i)
        tags.push_back(
            static_cast<std::uint16_t>(le::ReadU16(payload.data() + 2 + 2 * i) & kTagPropertyMask));
    return tags;
}

}  // namespace sim::tags
