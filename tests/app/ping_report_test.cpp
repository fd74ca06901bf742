/*
 * Checks the text BuildPingReport writes for a ping reply, the bytes PingRequestPayload asks with,
 * and the line FormatUpTime makes from an up-time given in sixteenths of a second. Replies are
 * built with PingPayload or as raw vectors, then passed as a pointer and a length; Report keeps
 * only the text. Malformed replies are expected to keep the entries read before the fault and to
 * drop the rest.
 */
#include <gtest/gtest.h>

#include "app/ping_report.h"
#include "tests/app/ping_payload.h"

namespace {

QString Report(const std::vector<std::uint8_t>& payload, std::uint16_t node = 77) {
    return BuildPingReport(node, payload.data(), static_cast<int>(payload.size())).text;
}

TEST(PingRequestPayload, AsksForTheSixIdentityProperties) {
    // A little-endian count of 6, then six little-endian 16-bit words: 2 + 6 × 2 = 14 bytes.
    const std::vector<std::uint8_t> expected = {0x06, 0x00, 0x02, 0x00, 0x0C, 0x00, 0x21,
                                                0x08, 0x22, 0x08, 0x34, 0x0C, 0x65, 0x08};
    const auto payload = PingRequestPayload();
    EXPECT_EQ(std::vector<std::uint8_t>(payload.begin(), payload.end()), expected);
}

TEST(BuildPingReport, FullIdentityInReplyOrder) {
    const auto payload = PingPayload()
                             .Text(kTagName, "ZAV-1")
                             .Text(kTagClass, "Supervisor")
                             .Text(kTagDescription, "Main frame")
                             .Text(kTagLocation, "Hall 3")
                             .Text(kTagDateTime, "07/12/2026 13:45:59")
                             .Number(kTagUpTime, 16 * 93784, 4)
                             .Bytes();
    const PingReport report = BuildPingReport(4660, payload.data(), int(payload.size()));
    // 16 × 93784 sixteenths is 93784 s: 86400 s make 1d, and the other 7384 s are 2h (7200), 3m
    // (180) and 4s. Only the Date/Time line is preceded by an empty line.
    EXPECT_EQ(report.text,
              "Device 4660 responded\n"
              "\nName: ZAV-1"
              "\nClass: Supervisor"
              "\nDescription: Main frame"
              "\nLocation: Hall 3"
              "\n\nDate/Time: 07/12/2026 13:45:59"
              "\nCPU Up Time: 1d 02h 03m 04s");
    ASSERT_TRUE(report.location.has_value());
    EXPECT_EQ(*report.location, "Hall 3");
}

struct ReportCase {
    const char* name;
    std::vector<std::uint8_t> payload;
    const char* expectedAfterFirstLine;
};

TEST(BuildPingReport, EntryTextsAndMalformedReplies) {
    // The labels in the expected texts put the tag's bits above the low ten first, then its low
    // ten bits: 0x0421 gives 1p33 and 0x3C05 gives 15p5. A three-byte value is read as a
    // little-endian number, 0x030201 = 197121, while five bytes stay text. The up-time entry reads
    // only its first four bytes, 16 sixteenths or 1 s.
    const ReportCase cases[] = {
        {"empty payload", {}, ""},
        {"one byte only", {0x01}, ""},
        {"count 0", PingPayload().Bytes(), ""},
        {"unknown 2-byte tag", PingPayload().Number(0x0421, 0x0102, 2).Bytes(),
         "\nProperty 1p33: 258"},
        {"four 0xFF bytes read as signed", PingPayload().Number(0x0421, 0xFFFFFFFF, 4).Bytes(),
         "\nProperty 1p33: -1"},
        {"one-byte value", PingPayload().Number(0x3C05, 200, 1).Bytes(), "\nProperty 15p5: 200"},
        {"3-byte value is a number",
         PingPayload().Text(0x0401, std::string("\x01\x02\x03", 3)).Bytes(),
         "\nProperty 1p1: 197121"},
        {"longer value is text", PingPayload().Text(0x0401, "abcde").Bytes(),
         "\nProperty 1p1: abcde"},
        {"text ends at a zero byte", PingPayload().Text(kTagName, std::string("AB\0CD", 5)).Bytes(),
         "\nName: AB"},
        {"empty text", PingPayload().Text(kTagClass, "").Bytes(), "\nClass: "},
        {"up-time takes at most 4 bytes",
         PingPayload().Text(kTagUpTime, std::string("\x10\x00\x00\x00\xFF\xFF", 6)).Bytes(),
         "\nCPU Up Time: 0d 00h 00m 01s"},
        {"count promises more than the payload holds",
         PingPayload().Count(5).Text(kTagName, "N").Bytes(), "\nName: N"},
        {"value passes the end",
         PingPayload().Text(kTagName, "N").Raw({0x0C, 0xC0, 9, 'x'}).Count(2).Bytes(), "\nName: N"},
        {"size byte missing", PingPayload().Text(kTagName, "N").Raw({0x0C, 0xC0}).Count(2).Bytes(),
         "\nName: N"},
        {"half a tag", PingPayload().Text(kTagName, "N").Raw({0x0C}).Count(2).Bytes(), "\nName: N"},
    };
    // The last four cases cut the reply short at the promised count, the value, the size byte and
    // the tag word; each still shows the Name entry that was read before the fault.
    for (const ReportCase& c : cases) {
        EXPECT_EQ(Report(c.payload), QString("Device 77 responded\n") + c.expectedAfterFirstLine)
            << c.name;
    }
}

TEST(BuildPingReport, LocationOnlyWhenReported) {
    const auto none = PingPayload().Text(kTagName, "N").Bytes();
    EXPECT_FALSE(BuildPingReport(1, none.data(), int(none.size())).location.has_value());

    const auto two = PingPayload().Text(kTagLocation, "A").Text(kTagLocation, "B").Bytes();
    // With the location reported twice, the later value is kept.
    EXPECT_EQ(BuildPingReport(1, two.data(), int(two.size())).location, QString("B"));
}

TEST(FormatUpTime, RoundsSixteenthsAndPadsFields) {
    const struct {
        std::uint32_t sixteenths;
        const char* line;
    } cases[] = {
        {16 * 93784, "\nCPU Up Time: 1d 02h 03m 04s"},
        {0, "\nCPU Up Time: 0d 00h 00m 00s"},
        {7, "\nCPU Up Time: 0d 00h 00m 00s"},
        {8, "\nCPU Up Time: 0d 00h 00m 01s"},  // half a second rounds up
        {16 * 86399, "\nCPU Up Time: 0d 23h 59m 59s"},
        {16u * 1000u * 86400u, "\nCPU Up Time: 1000d 00h 00m 00s"},
        {0xFFFFFFF8u, "\nCPU Up Time: 0d 00h 00m 00s"},  // the rounding wraps in 32 bits
    };
    // The lines round to the nearest second as (x + 8) / 16: 7 gives 0 and 8 gives 1, while
    // 0xFFFFFFF8 + 8 wraps to 0. Days are not padded; hours, minutes and seconds always take two
    // digits.
    for (const auto& c : cases) EXPECT_EQ(FormatUpTime(c.sixteenths), c.line) << c.sixteenths;
}

}  // namespace
