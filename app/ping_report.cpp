#include "app/ping_report.h"

#include <algorithm>

#include "transport/little_endian.h"

namespace {

// Up to the first zero byte, at most `size` bytes; single-byte characters as the Device sends them.
QString ValueText(const std::uint8_t* value, int size) {
    const auto* end = std::find(value, value + size, std::uint8_t{0});
    return QString::fromLatin1(reinterpret_cast<const char*>(value), end - value);
}

// Little-endian and unsigned; a number never takes more than 4 bytes of the value.
std::uint32_t ValueNumber(const std::uint8_t* value, int size) {
    std::uint32_t number = 0;
    for (int i = std::min(size, 4) - 1; i >= 0; --i) number = (number << 8) | value[i];
    return number;
}

QString EntryText(std::uint16_t tag, const std::uint8_t* value, int size) {
    switch (tag) {
        case kTagName: return "\nName: " + ValueText(value, size);
        case kTagClass: return "\nClass: " + ValueText(value, size);
        case kTagDescription: return "\nDescription: " + ValueText(value, size);
        case kTagLocation: return "\nLocation: " + ValueText(value, size);
        case kTagDateTime: return "\n\nDate/Time: " + ValueText(value, size);
        case kTagUpTime: return FormatUpTime(ValueNumber(value, size));
        default: break;
    }
    QString text = QStringLiteral("\nProperty %1p%2: ").arg((tag >> 10) & 0xF).arg(tag & 0x3FF);
    if (size <= 4)
        return text + QString::number(static_cast<std::int32_t>(ValueNumber(value, size)));
    return text + ValueText(value, size);
}

}  // namespace

std::array<std::uint8_t, kPingPayloadSize> PingRequestPayload() {
    const std::uint16_t words[kPingPayloadSize / 2] = {
        6, kTagName, kTagClass, kTagDescription, kTagLocation, kTagDateTime, kTagUpTime};
    std::array<std::uint8_t, kPingPayloadSize> payload{};
    for (int i = 0; i < kPingPayloadSize / 2; ++i) le::WriteU16(&payload[2 * i], words[i]);
    return payload;
}

PingReport BuildPingReport(std::uint16_t sourceNode, const std::uint8_t* payload, int length) {
    PingReport report;
    report.text = QStringLiteral("Device %1 responded\n").arg(sourceNode);
    if (payload == nullptr || length < 2) return report;

    const int count = le::ReadU16(payload);
    int at = 2;
    for (int entry = 0; entry < count; ++entry) {
        if (at + 2 > length) break;
        const std::uint16_t rawTag = le::ReadU16(payload + at);
        at += 2;
        int size = 0;
        switch (rawTag >> 14) {
            case 0: size = 1; break;
            case 1: size = 2; break;
            case 2: size = 4; break;
            default:
                if (at + 1 > length) return report;  // the size byte itself is missing
                size = payload[at++];
                break;
        }
        if (at + size > length) break;
        const std::uint16_t tag = rawTag & static_cast<std::uint16_t>(~kTagSizeClassMask);
        report.text += EntryText(tag, payload + at, size);
        if (tag == kTagLocation) report.location = ValueText(payload + at, size);
        at += size;
    }
    return report;
}

QString FormatUpTime(std::uint32_t sixteenths) {
    const std::uint32_t seconds = (sixteenths + 8u) / 16u;  // 32-bit: a value within 8 of 2^32 wraps to 0
    return QString::asprintf("\nCPU Up Time: %ud %2.2uh %2.2um %2.2us", seconds / 86400u,
                             (seconds % 86400u) / 3600u, (seconds % 3600u) / 60u, seconds % 60u);
}
