/*
 * Turns capture records into display rows and back. Take copies a record's fields and bytes,
 * counts it, decodes its header and names its command. For a sent request it remembers the request
 * under (peer, port, transaction), so that a later reply with the same key becomes Answered with
 * its round trip and fires the row-changed callback for the request's row. ExpireRequests reports
 * unanswered requests as TimedOut once they pass the reply time-out. Reset clears the counters,
 * round trips and pending requests but keeps the row id sequence.
 */
#include "monitor/traffic_row.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "protocol/device_commands.h"
#include "transport/wire.h"

namespace {

constexpr std::size_t kTargetOffset = 6;  // in the data block: status, flags, linkCode, destNode

}  // namespace

const char* TrafficStatusText(TrafficStatus status) {
    switch (status) {
        case TrafficStatus::Sent: return "sent";
        case TrafficStatus::Answered: return "answered";
        case TrafficStatus::TimedOut: return "timed out";
        case TrafficStatus::Malformed: return "malformed";
        case TrafficStatus::Received: return "received";
    }
    // Reached only for a value outside the enumerators, such as an integer cast to TrafficStatus.
    return "?";
}

CaptureRecord RecordOf(const TrafficRow& row) {
    CaptureRecord record;
    record.sequence = row.id;
    record.steadyNs = row.steadyNs;
    record.wallNs = row.wallNs;
    record.direction = row.direction;
    record.verdict = row.verdict;
    record.peerAddress = row.peerAddress;
    record.peerPort = row.peerPort;
    record.localPort = row.localPort;
    record.length = row.length;
    // The copy is cut to the record's fixed byte array; capturedLength says how much was kept,
    // while length keeps the datagram's full length.
    const std::size_t kept = std::min(row.bytes.size(), record.bytes.size());
    std::memcpy(record.bytes.data(), row.bytes.data(), kept);
    record.capturedLength = static_cast<std::uint16_t>(kept);
    return record;
}

TrafficRow TrafficTracker::Take(const CaptureRecord& record) {
    TrafficRow row;
    // Ids come from the tracker, not from record.sequence, and Reset does not restart them, so ids
    // stay unique across a clear.
    row.id = nextId_++;
    row.steadyNs = record.steadyNs;
    row.wallNs = record.wallNs;
    row.direction = record.direction;
    row.verdict = record.verdict;
    row.peerAddress = record.peerAddress;
    row.peerPort = record.peerPort;
    row.localPort = record.localPort;
    row.length = record.length;
    const auto captured = record.Captured();
    row.bytes.assign(captured.begin(), captured.end());

    const bool sent = record.direction == CaptureDirection::Sent;
    // A failed send is the second record of a datagram already counted (and awaited) as sent.
    const bool sendFailed = record.verdict == CaptureVerdict::SendFailed;
    if (!sendFailed) ++(sent ? counters_.sent : counters_.received);

    wire::Datagram datagram;
    // Any other verdict marks the row malformed before decoding, so it keeps decoded false and is
    // never matched to a request.
    if (record.verdict != CaptureVerdict::Ok && record.verdict != CaptureVerdict::SendFailed) {
        row.command = std::string("malformed: ") + CaptureVerdictText(record.verdict);
        row.status = TrafficStatus::Malformed;
        ++counters_.malformed;
        return row;
    }
    if (!wire::Decode(captured, datagram)) {
        row.command = "malformed: undecodable";
        row.status = TrafficStatus::Malformed;
        ++counters_.malformed;
        return row;
    }
    row.decoded = true;
    row.type = static_cast<std::uint8_t>(datagram.type);
    row.code = datagram.code;
    row.transaction = datagram.transaction;
    // With fewer than 8 data bytes, target stays 0, so the name lookup uses the Device target.
    if (datagram.data.size() >= kTargetOffset + 2)
        row.target = le::ReadU16(datagram.data.data() + kTargetOffset);
    row.command = std::string(DeviceCommandName(row.code, row.target));
    if (row.command.empty()) {
        char unknown[32];
        std::snprintf(unknown, sizeof unknown, "code 0x%04X", row.code);
        row.command = unknown;
    }

    // The key leaves out the code, so any reply from the same peer and port with the same
    // transaction answers the request.
    const Key key{record.peerAddress, record.peerPort, datagram.transaction};
    if (sent) {
        row.status = TrafficStatus::Sent;
        if (sendFailed) row.command += " (send failed)";
        // Only a successful send of a Request is awaited; a later request with the same key
        // overwrites it, and the earlier row's status then never changes.
        if (!sendFailed && datagram.type == wire::Type::Request)
            pending_[key] = {row.id, record.steadyNs};
        return row;
    }
    row.status = TrafficStatus::Received;
    // Non-reply datagrams, and replies with no pending request, stay Received.
    if (datagram.type != wire::Type::Reply) return row;
    const auto request = pending_.find(key);
    if (request == pending_.end()) return row;
    // For example, a request sent at 1,000,000,000 ns and answered at 1,012,500,000 ns gives 12.5
    // ms.
    row.roundTripMs = static_cast<double>(record.steadyNs - request->second.sentNs) / 1e6;
    row.status = TrafficStatus::Answered;
    roundTrips_.push_back(row.roundTripMs);
    // The callback gets the request row's id; the reply row itself is returned as Answered.
    if (rowChanged_) rowChanged_(request->second.id, TrafficStatus::Answered);
    pending_.erase(request);
    return row;
}

void TrafficTracker::ExpireRequests(std::int64_t nowNs) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        // A request exactly at the time-out is kept; with 3000 ms, one sent at 0 expires only once
        // nowNs exceeds 3,000,000,000.
        if (nowNs - it->second.sentNs <= replyTimeoutNs_) {
            ++it;
            continue;
        }
        ++counters_.timedOut;
        if (rowChanged_) rowChanged_(it->second.id, TrafficStatus::TimedOut);
        it = pending_.erase(it);
    }
}

void TrafficTracker::Reset() {
    counters_ = {};
    roundTrips_.clear();
    pending_.clear();
}

// values is taken by value, so sorting leaves the caller's vector untouched.
RoundTripSummary Summarize(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For example, {4, 1, 3, 2} sorts to 1, 2, 3, 4; n is even, so the median is (2 + 3) / 2 =
    // 2.5, with min 1 and max 4.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}
