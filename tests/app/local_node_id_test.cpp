#include <gtest/gtest.h>

#include "app/local_node_id.h"

namespace {

struct NodeIdCase {
    std::int32_t handle;
    std::uint8_t lastOctet;
    std::uint16_t expected;
};

const NodeIdCase kCases[] = {
    {0, 23, 0x8174},      // host 192.168.1.23, handle 0
    {-5, 23, 0x8174},     // no handle: 4 alone
    {12, 0, 0x8000},      // 4 + 12 = 16, modulo 16 is 0
    {13, 255, 0x8FF1},    // the largest octet
    {0xFFFF, 1, 0x8013},  // 4 + 0xFFFF wraps in 16 bits to 3
};

TEST(ComputeLocalNodeId, CombinesHostOctetAndHandleWithBit15Set) {
    for (const NodeIdCase& c : kCases) {
        EXPECT_EQ(ComputeLocalNodeId(c.handle, c.lastOctet), c.expected)
            << "handle " << c.handle << ", octet " << int(c.lastOctet);
    }
}

}  // namespace
