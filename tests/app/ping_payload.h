// Builds ping reply payloads for tests: a 16-bit entry count, then tagged values.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "transport/little_endian.h"

class PingPayload {
public:
    // The count written first; by default the number of entries added.
    PingPayload& Count(int count) {
        count_ = count;
        return *this;
    }
    // A text value with size class 3 (size byte, then the bytes as given).
    PingPayload& Text(std::uint16_t tag, const std::string& bytes) {
        Word(static_cast<std::uint16_t>(tag | 0xC000));
        body_.push_back(static_cast<std::uint8_t>(bytes.size()));
        body_.insert(body_.end(), bytes.begin(), bytes.end());
        ++entries_;
        return *this;
    }
    // A numeric value of 1, 2 or 4 bytes with the matching size class.
    PingPayload& Number(std::uint16_t tag, std::uint32_t value, int size) {
        const std::uint16_t sizeClass = size == 1 ? 0x0000 : size == 2 ? 0x4000 : 0x8000;
        Word(static_cast<std::uint16_t>(tag | sizeClass));
        for (int i = 0; i < size; ++i) body_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        ++entries_;
        return *this;
    }
    // Raw bytes appended as they are (malformed entries).
    PingPayload& Raw(const std::vector<std::uint8_t>& bytes) {
        body_.insert(body_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    std::vector<std::uint8_t> Bytes() const {
        const int count = count_ >= 0 ? count_ : entries_;
        // Sized once: growing a 2-byte vector by insert trips GCC 12's -Warray-bounds at -O2.
        std::vector<std::uint8_t> bytes(2 + body_.size());
        le::WriteU16(bytes.data(), static_cast<std::uint16_t>(count));
        std::copy(body_.begin(), body_.end(), bytes.begin() + 2);
        return bytes;
    }

private:
    void Word(std::uint16_t word) { le::AppendU16(body_, word); }
    std::vector<std::uint8_t> body_;
    int count_ = -1;
    int entries_ = 0;
};
