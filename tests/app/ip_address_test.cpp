#include <gtest/gtest.h>

#include "app/ip_address.h"

namespace {

struct ParseCase {
    const char* text;
    DeviceAddr expected;
};

// Texts as the masked field holds them (groups padded with blanks) and as typed or read from a
// file; every group that is not a number reads as 255, and numbers above 255 are cut to 255.
const ParseCase kParseCases[] = {
    {"192.168.1.10", MakeDeviceAddr(192, 168, 1, 10)},
    {"127.0  .0  .1  ", MakeDeviceAddr(127, 0, 0, 1)},
    {"192.168.1.300", MakeDeviceAddr(192, 168, 1, 255)},
    {"192.168.1  .300", MakeDeviceAddr(192, 168, 1, 255)},
    {"256.1000.0.0", MakeDeviceAddr(255, 255, 0, 0)},
    {"99999999999999999999.1.2.3", MakeDeviceAddr(255, 1, 2, 3)},
    {"10 .   .0  .1  ", MakeDeviceAddr(10, 255, 0, 1)},
    {"   .   .   .   ", MakeDeviceAddr(255, 255, 255, 255)},
    {"", MakeDeviceAddr(255, 255, 255, 255)},
    {"010.001.000.002", MakeDeviceAddr(10, 1, 0, 2)},
    {"1 2.3.4.5", MakeDeviceAddr(255, 3, 4, 5)},  // a blank inside a group is not a number
    {"1.2.3", MakeDeviceAddr(1, 2, 255, 3)},      // a missing dot leaves the third group empty
    {"1.2.3.4.5", MakeDeviceAddr(1, 2, 3, 255)},  // "4.5" is not a number
    {"a.b.c.d", MakeDeviceAddr(255, 255, 255, 255)},
};

TEST(ParseIpAddress, ReadsEachGroupWithBlanksAndLimits) {
    for (const ParseCase& c : kParseCases) {
        EXPECT_EQ(ParseIpAddress(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
    }
}

TEST(FormatIpAddress, WritesOctetsInOrderWithoutLeadingZeros) {
    EXPECT_EQ(FormatIpAddress(MakeDeviceAddr(192, 168, 1, 10)), "192.168.1.10");
    EXPECT_EQ(FormatIpAddress(MakeDeviceAddr(0, 0, 0, 0)), "0.0.0.0");
    EXPECT_EQ(FormatIpAddress(MakeDeviceAddr(10, 1, 0, 255)), "10.1.0.255");
    EXPECT_EQ(FormatIpAddress(ParseIpAddress("010.001.000.002")), "10.1.0.2");
}

}  // namespace
