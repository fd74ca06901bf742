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

// What the engineer typed, checked instead of mended: accepted as given, or refused with the
// part that is wrong.
TEST(CheckIpAddress, AcceptsFourPartsUpTo255AndNamesTheFirstBadPart) {
    const struct {
        const char* text;
        DeviceAddr accepted;  // 0 with a refusal
        const char* problem;
    } cases[] = {
        {"192.168.1.10", MakeDeviceAddr(192, 168, 1, 10), ""},
        {"127.0  .0  .1  ", MakeDeviceAddr(127, 0, 0, 1), ""},
        {"010.001.000.255", MakeDeviceAddr(10, 1, 0, 255), ""},
        {"0.0.0.0", MakeDeviceAddr(0, 0, 0, 0), ""},
        {"192.168.1.256", 0, "Address part 4 (256) is above 255."},
        {"192.168.1.300", 0, "Address part 4 (300) is above 255."},
        {"192.168.1  .300", 0, "Address part 4 (300) is above 255."},
        {"999.1.1.1", 0, "Address part 1 (999) is above 255."},
        {"1.0999.1.1", 0, "Address part 2 (0999) is above 255."},
        {"1.2.99999999999999999999.4", 0, "Address part 3 (99999999999999999999) is above 255."},
        {"1.2.3", 0, "The address has 3 parts; it needs 4, separated by dots."},
        {"1.2.3.4.5", 0, "The address has 5 parts; it needs 4, separated by dots."},
        {"", 0, "The address is empty."},
        {"   .   .   .   ", 0, "Address part 1 is empty."},
        {"a.b.c.d", 0, "Address part 1 (a) is not a number."},
        {"10.0.0.x1", 0, "Address part 4 (x1) is not a number."},
        {"10.-1.0.1", 0, "Address part 2 (-1) is not a number."},
        {"1 2.3.4.5", 0, "Address part 1 (1 2) is not a number."},
        {"10.0..5", 0, "Address part 3 is empty."},
        {"10 .   .0  .1  ", 0, "Address part 2 is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const AddressCheck check = CheckIpAddress(QString::fromLatin1(c.text));
        EXPECT_EQ(check.problem, QString::fromLatin1(c.problem));
        if (*c.problem == '\0') {
            ASSERT_TRUE(check.address.has_value());
            EXPECT_EQ(*check.address, c.accepted);
        } else {
            EXPECT_FALSE(check.address.has_value());
        }
    }
}

}  // namespace
