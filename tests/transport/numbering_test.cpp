// Transaction numbers and the Device port setting.
#include <gtest/gtest.h>

#include "transport/device_port.h"
#include "transport/transaction_counter.h"

namespace {

// Each case starts a counter at last and checks Next(): 0xFFFF gives 0x10001 and 0x2FFFF gives
// 0x30001 because a number whose low 16 bits are zero is skipped, and 0x7FFFFFFF wraps to 1 so the
// sign bit is never set.
TEST(TransactionCounter, SkipsLow16BitsZeroAndStaysPositive) {
    struct Case {
        std::uint32_t last;
        std::uint32_t next;
    };
    const Case cases[] = {
        {0, 1},
        {1, 2},
        {0xFFFE, 0xFFFF},
        {0xFFFF, 0x10001},
        {0x2FFFF, 0x30001},
        {0x7FFEFFFF, 0x7FFF0001},
        {0x7FFFFFFF, 1},  // 0x80000000 and up would read as a failure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        TransactionCounter counter(c.last);
        EXPECT_EQ(counter.Next(), c.next);
    }
}

// DevicePortFrom keeps only a plain decimal number from 1 to 65535; unset, empty, zero, too large,
// overflowing, signed, space-led or trailing-text input all give 65280.
TEST(DevicePort, DefaultsUnlessAWholePortNumberIsGiven) {
    struct Case {
        const char* text;
        std::uint16_t port;
    };
    const Case cases[] = {
        {nullptr, 65280}, {"", 65280},   {"4000", 4000},   {"1", 1},
        {"65535", 65535}, {"0", 65280},  {"65536", 65280}, {"12ab", 65280},
        {" 5", 65280},    {"-5", 65280}, {"+5", 65280},    {"99999999999999999999", 65280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        EXPECT_EQ(DevicePortFrom(c.text), c.port);
    }
}

}  // namespace
