// The test side of the Device: queued tests over the ZAV units of the assignment table, readings
// that wander with noise around each unit's level, result codes, fault counts and the paged
// results the console reads.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <vector>

#include "sim/assignment_table.h"
#include "sim/random.h"
#include "sim/sim_config.h"

namespace sim {

// Mode word bits of a start-test command (base value 0x0100).
inline constexpr std::uint16_t kModeSet = 0x1000;     // capture present readings as set levels
inline constexpr std::uint16_t kModeNotSet = 0x0010;  // test only units without a set level

// A reading further than this from the set level is a fault (3 dB in 1/128 dBu).
inline constexpr int kFaultThreshold = 3 * 128;
// Queued tests beyond this are refused, so a flood of start commands cannot grow memory.
inline constexpr std::size_t kMaxQueuedTests = 64;

inline constexpr std::size_t kResultsHeaderSize = 10;
inline constexpr std::size_t kResultRecordSize = 14;

// Result codes of a record.
inline constexpr std::uint8_t kUnknown = 0;
inline constexpr std::uint8_t kSet = 1;
inline constexpr std::uint8_t kOk = 2;
inline constexpr std::uint8_t kFaultLow = 3;
inline constexpr std::uint8_t kFaultHigh = 4;

struct TestRequest {
    std::uint16_t mode = 0x0100;
    int channel = 0;  // 0: all channels
    int branch = 0;   // 0: all branches of the channel
};

struct ResultQuery {
    std::uint16_t start = 0;  // index into the filtered unit list
    int channel = 0;          // 0: all
    int branch = 0;           // 0: all
    int maxRecords = kMaxRecordsPerReply;
};

struct ResultsPage {
    std::vector<std::uint8_t> payload;  // header and records
    bool more = false;                  // records beyond this page match the query
};

class TestEngine {
public:
    // The engine reads its units from table and writes captured set levels into it; table must
    // outlive the engine.
    TestEngine(AssignmentImage& table, const SimConfig& config);

    // Finishes every queued test whose time is up. deviceSeconds is the Device's clock now.
    void Advance(std::int64_t nowMs, std::int64_t deviceSeconds);

    // Queues a test behind those already queued; returns its serial number, or nothing when the
    // queue is full.
    std::optional<std::uint16_t> Queue(const TestRequest& request, std::int64_t nowMs);

    ResultsPage ReadResults(const ResultQuery& query);
    // The same into payload (its storage reused); returns the page's "more" flag.
    bool ReadResults(const ResultQuery& query, std::vector<std::uint8_t>& payload);

    // Clears readings, result codes, fault counts and tests ran, and drops queued tests.
    // Serial numbers keep counting, so a console never mistakes new results for old ones.
    void Reset();

    bool TestInProgress() const { return !queue_.empty(); }
    std::uint16_t TestsRan() const { return testsRan_; }
    const std::set<std::uint32_t>& FaultyAddresses() const { return faulty_; }

private:
    struct QueuedTest {
        std::uint16_t serial;
        TestRequest request;
        std::int64_t endMs;
    };
    // What the Device remembers of the unit in one slot since its last test.
    struct UnitResult {
        std::uint32_t zavAddress = 0;
        std::uint8_t branch = 0;
        std::uint16_t pointId = 0;
        std::int16_t reading = kNoLevel;
        std::uint8_t unfiltered = kUnknown;
        std::uint8_t filtered = kUnknown;
        std::uint16_t unfilteredFaults = 0;
        std::uint16_t filteredFaults = 0;
        std::uint16_t deltaTime = 0;  // sixteenths of a second from the start of its test
        int faultsInRow = 0;
        double driftDb = 0.0;
    };

    UnitResult& ResultFor(std::size_t slot, const AssignmentRecord& record);
    std::vector<std::size_t> MatchingSlots(int channel, int branch) const;
    void MatchingSlots(int channel, int branch, std::vector<std::size_t>& slots) const;
    std::vector<std::size_t> slotScratch_ = std::vector<std::size_t>(kAssignmentSlots);
    void Run(const QueuedTest& test, std::int64_t finishedSeconds);
    std::int16_t Measure(UnitResult& result, const AssignmentRecord& record);
    void PickFaultyUnits(const SimConfig& config);

    AssignmentImage& table_;
    int testMs_;
    std::set<std::uint32_t> faulty_;
    SplitMix64 noise_;
    std::deque<QueuedTest> queue_;
    std::vector<UnitResult> results_ = std::vector<UnitResult>(kAssignmentSlots);
    std::uint16_t nextSerial_ = 1;
    std::uint16_t lastSerial_ = 0;
    std::uint16_t testsRan_ = 0;
    std::optional<std::int64_t> lastTestSeconds_;
};

}  // namespace sim
