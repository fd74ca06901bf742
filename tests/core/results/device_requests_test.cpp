// Payloads of the start-test, read-results, set-time and make-permanent commands, byte for byte.
#include <gtest/gtest.h>

#include <vector>

#include "core/results/device_requests.h"
#include "core/results/device_time.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Channel 0 means all channels: code 0x0C01 with four bytes and no branch. Any other channel uses
// 0x0C02 and appends a channel word, not the channel number itself (158, 8 and 18 for channels 16,
// 1 and 2), then the branch, both low byte first. notSet sets 0x10 in byte 0 only in mode 0; mode
// 1 sets byte 1 to 0x11 instead.
TEST(DeviceRequests, StartTestPayloads) {
    struct Case {
        int setMode;
        bool notSet;
        int channel;
        int branch;
        std::uint16_t code;
        Bytes payload;
    };
    const Case cases[] = {
        {0, false, 0, 5, 0x0C01, {0x00, 0x01, 0x08, 0x00}},  // branch not sent on "All"
        {0, true, 0, 0, 0x0C01, {0x10, 0x01, 0x08, 0x00}},
        {1, true, 0, 0, 0x0C01, {0x00, 0x11, 0x08, 0x00}},  // Set ignores "Test Not Set"
        {0, false, 16, 0, 0x0C02, {0x00, 0x01, 0x08, 0x00, 158, 0x00, 0x00, 0x00}},
        {0, false, 1, 29, 0x0C02, {0x00, 0x01, 0x08, 0x00, 8, 0x00, 29, 0x00}},
        {1, false, 2, 40, 0x0C02, {0x00, 0x11, 0x08, 0x00, 18, 0x00, 40, 0x00}},
    };
    for (const Case& c : cases) {
        const StartTestRequest request = BuildStartTest(c.setMode, c.notSet, c.channel, c.branch);
        EXPECT_EQ(request.command->code, c.code) << c.channel;
        // Only the first length bytes of the fixed payload buffer count.
        EXPECT_EQ(Bytes(request.payload.begin(), request.payload.begin() + request.length),
                  c.payload)
            << c.setMode << c.notSet << " " << c.channel << " " << c.branch;
    }
}

TEST(DeviceRequests, ResultsFilterCarriesPlainChannelAndBranch) {
    // Filled with 9s, so the test sees the call write all six bytes: zeros for channel 0, where it
    // returns length 4, and otherwise the plain channel and branch in bytes 4 and 5.
    std::uint8_t filter[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(BuildResultsFilter(0, 7, filter), 4);
    EXPECT_EQ(Bytes(filter, filter + 6), Bytes(6, 0));
    EXPECT_EQ(BuildResultsFilter(16, 40, filter), 6);
    EXPECT_EQ(Bytes(filter, filter + 6), (Bytes{0, 0, 0, 0, 16, 40}));
}

TEST(DeviceTime, EncodesLocalDateAndTime) {
    struct Case {
        int y, mo, d, h, mi, s;
        std::uint16_t date, time;
    };
    // Date word: years since 1980 in bits 9-15, month in 5-8, day in 0-4, so 46<<9 | 12<<5 | 7 =
    // 0x5D87. Time word: hour in bits 11-15, minute in 5-10, seconds halved in 0-4, so 13<<11 |
    // 45<<5 | 29 = 0x6DBD. Years outside 1980-2107 give two zero words.
    const Case cases[] = {
        {2026, 12, 7, 13, 45, 59, 0x5D87, 0x6DBD},  // odd second sent as the even one below
        {1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
        {2107, 12, 31, 23, 59, 58, 0xFF9F, 0xBF7D},
        {1979, 12, 31, 23, 59, 59, 0, 0},  // not representable
        {2108, 1, 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const DosDateTime when = EncodeDosDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(when.date, c.date) << c.y;
        EXPECT_EQ(when.time, c.time) << c.y;
    }
    const DosDate date = DecodeDosDate(0x5D87);
    const DosTime time = DecodeDosTime(0x6DBD);
    EXPECT_EQ(
        (std::vector<int>{date.year, date.month, date.day, time.hour, time.minute, time.second}),
        (std::vector<int>{2026, 12, 7, 13, 45, 58}));
}

TEST(DeviceTime, SetTimePayloadAndPermanentConfirmationWord) {
    // After the leading bytes 0x02, 0x00, each word follows its own two-byte prefix, low byte
    // first.
    const auto payload = BuildSetTimePayload({0x5D87, 0x6DBD});
    EXPECT_EQ(Bytes(payload.begin(), payload.end()),
              (Bytes{0x02, 0x00, 0x35, 0x4C, 0x87, 0x5D, 0x36, 0x4C, 0xBD, 0x6D}));
    EXPECT_EQ(Bytes(kMakePermanentPayload.begin(), kMakePermanentPayload.end()),
              (Bytes{0xA5, 0x5A}));
}

}  // namespace
