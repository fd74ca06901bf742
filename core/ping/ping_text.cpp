/*
 * Builds the ping request for six properties and turns the reply's tagged entries into the console
 * report and PingFacts. ReadPingReply walks the payload and takes each entry's size from the top
 * two bits of its tag. It then hands the value to EntryText, which fills the matching PingFacts
 * field and returns its report line. ValueText and ValueNumber decode the value bytes, and
 * UpTimeLine formats the up-time.
 */
#include "core/ping/ping_text.h"

#include <algorithm>
#include <cstdio>

#include "transport/little_endian.h"

namespace {

// Up to the first zero byte, at most `size` bytes; the Device's single-byte (Latin-1) characters
// become UTF-8, as the console shows them.
std::string ValueText(const std::uint8_t* value, int size) {
    std::string text;
    for (const auto* at = value; at != value + size && *at != 0; ++at) {
        // Bytes above 0x7F take two UTF-8 bytes. For example, 0xE9 becomes C3 A9.
        if (*at < 0x80) {
            text += static_cast<char>(*at);
        } else {
            text += static_cast<char>(0xC0 | (*at >> 6));
            text += static_cast<char>(0x80 | (*at & 0x3F));
        }
    }
    return text;
}

// Little-endian and unsigned; a number never takes more than 4 bytes of the value.
std::uint32_t ValueNumber(const std::uint8_t* value, int size) {
    std::uint32_t number = 0;
    // Builds the number from the highest used byte down, so bytes 01 02 give 0x0201. A size of 0
    // gives 0.
    for (int i = std::min(size, 4) - 1; i >= 0; --i) number = (number << 8) | value[i];
    return number;
}

std::string EntryText(std::uint16_t tag, const std::uint8_t* value, int size, PingFacts& facts) {
    switch (tag) {
        // Each known tag stores its value in facts and returns its line. Date/Time is preceded by
        // a blank line.
        case kTagName: facts.name = ValueText(value, size); return "\nName: " + *facts.name;
        case kTagClass:
            facts.deviceClass = ValueText(value, size);
            return "\nClass: " + *facts.deviceClass;
        case kTagDescription:
            facts.description = ValueText(value, size);
            return "\nDescription: " + *facts.description;
        case kTagLocation:
            facts.location = ValueText(value, size);
            return "\nLocation: " + *facts.location;
        case kTagDateTime:
            facts.dateTime = ValueText(value, size);
            return "\n\nDate/Time: " + *facts.dateTime;
        case kTagUpTime: facts.upTime = ValueNumber(value, size); return UpTimeLine(*facts.upTime);
        default: break;
    }
    // Other tags print as bits 10-13 and the low 10 bits. For example, tag 0x0805 gives "Property
    // 2p5".
    std::string text = "\nProperty " + std::to_string((tag >> 10) & 0xF) + "p" +
                       std::to_string(tag & 0x3FF) + ": ";
    // Values of up to 4 bytes print as signed numbers, so FF FF FF FF prints -1. Longer values
    // print as text.
    if (size <= 4)
        return text + std::to_string(static_cast<std::int32_t>(ValueNumber(value, size)));
    return text + ValueText(value, size);
}

}  // namespace

std::array<std::uint8_t, kPingRequestSize> PingRequestBytes() {
    const std::uint16_t words[kPingRequestSize / 2] = {
        6, kTagName, kTagClass, kTagDescription, kTagLocation, kTagDateTime, kTagUpTime};
    std::array<std::uint8_t, kPingRequestSize> payload{};
    // Word i goes out little-endian at bytes 2*i and 2*i+1.
    for (int i = 0; i < kPingRequestSize / 2; ++i) le::WriteU16(&payload[2 * i], words[i]);
    return payload;
}

PingFacts ReadPingReply(std::uint16_t sourceNode, const std::uint8_t* payload, int length) {
    PingFacts facts;
    facts.report = "Device " + std::to_string(sourceNode) + " responded\n";
    // Even a payload too short for the count yields the "responded" line.
    if (payload == nullptr || length < 2) return facts;

    const int count = le::ReadU16(payload);
    int at = 2;
    for (int entry = 0; entry < count; ++entry) {
        if (at + 2 > length) break;
        const std::uint16_t rawTag = le::ReadU16(payload + at);
        at += 2;
        int size = 0;
        // Size classes 0, 1 and 2 fix the value at 1, 2 or 4 bytes. Class 3 reads the size from
        // the byte after the tag, so 20 there means a 20-byte value.
        switch (rawTag >> 14) {
            case 0: size = 1; break;
            case 1: size = 2; break;
            case 2: size = 4; break;
            default:
                if (at + 1 > length) return facts;  // the size byte itself is missing
                size = payload[at++];
                break;
        }
        // Entries already read stay in the report and facts; only the overrunning entry and those
        // after it are dropped.
        if (at + size > length) break;
        const std::uint16_t tag = rawTag & static_cast<std::uint16_t>(~kTagSizeClassMask);
        facts.report += EntryText(tag, payload + at, size, facts);
        at += size;
    }
    return facts;
}

std::string UpTimeLine(std::uint32_t sixteenths) {
    // Adding 8 rounds to the nearest second: 24 sixteenths (1.5 s) become 32 / 16 = 2 s, while 23
    // become 1 s.
    const std::uint32_t seconds = (sixteenths + 8u) / 16u;
    char text[64];
    std::snprintf(text, sizeof text, "\nCPU Up Time: %ud %2.2uh %2.2um %2.2us", seconds / 86400u,
                  (seconds % 86400u) / 3600u, (seconds % 3600u) / 60u, seconds % 60u);
    return text;
}
