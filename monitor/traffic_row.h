// One captured datagram as the Traffic Monitor shows it, and the bookkeeping that turns the
// capture ring's records into rows: decoding, matching replies to requests, counters.
// Qt-free so the matching rules can be tested without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "transport/capture.h"

enum class TrafficStatus : std::uint8_t { Sent, Answered, TimedOut, Malformed, Received };

struct TrafficRow {
    std::uint64_t id = 0;  // 0, 1, 2, ... in arrival order
    std::int64_t steadyNs = 0;
    std::int64_t wallNs = 0;
    CaptureDirection direction = CaptureDirection::Received;
    CaptureVerdict verdict = CaptureVerdict::Ok;
    std::uint32_t peerAddress = 0;
    std::uint16_t peerPort = 0;
    std::uint16_t localPort = 0;
    std::uint32_t length = 0;
    std::vector<std::uint8_t> bytes;  // as captured, for the hex dump and pcap files
    bool decoded = false;             // the header fields below are valid
    std::uint8_t type = 0;
    std::uint16_t code = 0;
    std::uint16_t target = 0;
    std::uint32_t transaction = 0;
    std::string command;        // the command's name, or "malformed: <reason>"
    double roundTripMs = -1.0;  // for a reply matched to its request
    TrafficStatus status = TrafficStatus::Sent;
};

const char* TrafficStatusText(TrafficStatus status);

// Rebuilds the capture record a row came from (for the pcap writer).
CaptureRecord RecordOf(const TrafficRow& row);

struct TrafficCounters {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t timedOut = 0;
    std::uint64_t malformed = 0;
    std::uint64_t lost = 0;
};

class TrafficTracker {
public:
    // Called when a row already handed out changes its status (a request answered or timed out).
    using RowChanged = std::function<void(std::uint64_t id, TrafficStatus status)>;

    explicit TrafficTracker(int replyTimeoutMs) : replyTimeoutNs_(replyTimeoutMs * 1'000'000LL) {}

    void SetRowChanged(RowChanged changed) { rowChanged_ = std::move(changed); }
    TrafficRow Take(const CaptureRecord& record);
    void CountLost(std::uint64_t lost) { counters_.lost += lost; }
    // Marks the requests unanswered for longer than the reply time-out at nowNs as timed out.
    void ExpireRequests(std::int64_t nowNs);
    void Reset();

    const TrafficCounters& Counters() const { return counters_; }
    // Round trips of the matched replies so far, in ms.
    const std::vector<double>& RoundTrips() const { return roundTrips_; }

private:
    using Key = std::tuple<std::uint32_t, std::uint16_t, std::uint32_t>;  // peer, port, transaction
    struct Pending {
        std::uint64_t id = 0;
        std::int64_t sentNs = 0;
    };

    std::int64_t replyTimeoutNs_;
    std::uint64_t nextId_ = 0;
    TrafficCounters counters_;
    std::vector<double> roundTrips_;
    std::map<Key, Pending> pending_;
    RowChanged rowChanged_;
};

// Fastest, median and slowest of values; all 0 when empty.
struct RoundTripSummary {
    double min = 0, median = 0, max = 0;
};
RoundTripSummary Summarize(std::vector<double> values);
