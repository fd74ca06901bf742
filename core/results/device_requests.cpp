/*
 * Fills the byte payloads for the start-test, read-results and set-time commands with
 * le::WriteU16, leaving bytes it does not write zero.
 */
#include "core/results/device_requests.h"

#include "transport/little_endian.h"

namespace {

constexpr std::uint16_t kModeBase = 0x0100;
constexpr std::uint16_t kModeSet = 0x1000;
constexpr std::uint16_t kModeTestNotSet = 0x0010;
constexpr std::uint16_t kStartTestSecondWord = 8;

}  // namespace

StartTestRequest BuildStartTest(int setMode, bool testNotSet, int channelIndex, int branchIndex) {
    StartTestRequest request;
    // setMode 1 takes the set bit and ignores testNotSet. Otherwise testNotSet adds its bit, so
    // setMode 0 with testNotSet gives 0x0110.
    std::uint16_t mode = kModeBase;
    if (setMode == 1)
        mode |= kModeSet;
    else if (testNotSet)
        mode |= kModeTestNotSet;
    le::WriteU16(&request.payload[0], mode);
    le::WriteU16(&request.payload[2], kStartTestSecondWord);
    // Channel index 0 keeps the all-channels command and 4 bytes. Channel 3 switches to the
    // one-channel command with point code (3 - 1) * 10 + 8 = 28, and the branch index follows
    // unchanged.
    if (channelIndex != 0) {
        request.command = &kStartTestOne;
        request.length = 8;
        le::WriteU16(&request.payload[4], static_cast<std::uint16_t>((channelIndex - 1) * 10 + 8));
        le::WriteU16(&request.payload[6], static_cast<std::uint16_t>(branchIndex));
    }
    return request;
}

int BuildResultsFilter(int channelIndex, int branchIndex, std::uint8_t (&filter)[6]) {
    for (std::uint8_t& byte : filter) byte = 0;
    // On all channels only the zeroed word 0 and start index are sent.
    if (channelIndex == 0) return 4;
    // Channel and branch go as single bytes, so indices above 255 wrap.
    filter[4] = static_cast<std::uint8_t>(channelIndex);
    filter[5] = static_cast<std::uint8_t>(branchIndex);
    return 6;
}

std::array<std::uint8_t, 10> BuildSetTimePayload(DosDateTime when) {
    std::array<std::uint8_t, 10> payload{};
    // The property count of 2 comes first, and each tag carries the word-size class before its
    // 16-bit value.
    le::WriteU16(&payload[0], 2);
    le::WriteU16(&payload[2], static_cast<std::uint16_t>(kTagDate | kTagSizeWord));
    le::WriteU16(&payload[4], when.date);
    le::WriteU16(&payload[6], static_cast<std::uint16_t>(kTagTime | kTagSizeWord));
    le::WriteU16(&payload[8], when.time);
    return payload;
}
