// Transaction numbers of one link. A send returns its number as a signed 32-bit result, and the
// protocol layer keeps only the low 16 bits, where 0 means "not sent": so numbers stay within
// 1 .. 0x7FFFFFFF and skip every value whose low 16 bits are 0.
#pragma once

#include <cstdint>

class TransactionCounter {
public:
    explicit TransactionCounter(std::uint32_t last = 0) : last_(last) {}

    std::uint32_t Next() {
        do {
            last_ = last_ >= kLargest ? 1 : last_ + 1;
        } while ((last_ & 0xFFFF) == 0);
        return last_;
    }

private:
    static constexpr std::uint32_t kLargest = 0x7FFFFFFF;
    std::uint32_t last_;
};
