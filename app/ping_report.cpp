// The window's side of the ping: the core's report text (core/ping/ping_text.h) as QStrings.
#include "app/ping_report.h"

#include "core/ping/ping_text.h"

// The core's request bytes, sized by kPing's minimum payload.
std::array<std::uint8_t, kPingPayloadSize> PingRequestPayload() { return PingRequestBytes(); }

// Only the QStrings change: location and name stay unset when the reply had no such entry, so
// callers must check them.
PingReport BuildPingReport(std::uint16_t sourceNode, const std::uint8_t* payload, int length) {
    const PingFacts facts = ReadPingReply(sourceNode, payload, length);
    PingReport report;
    report.text = QString::fromStdString(facts.report);
    if (facts.location) report.location = QString::fromStdString(*facts.location);
    if (facts.name) report.name = QString::fromStdString(*facts.name);
    return report;
}

QString FormatUpTime(std::uint32_t sixteenths) {
    return QString::fromStdString(UpTimeLine(sixteenths));
}
