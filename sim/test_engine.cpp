/*
 * Simulates tests on the units listed in the assignment table and keeps each slot's latest result
 * for the results reply. Queue schedules a test to end testMs after the later of now and the
 * previous queued test's end. Advance, given the current time, runs every test whose end has
 * passed, oldest first. Run measures each matching unit with seeded noise, drift and chosen
 * faults, then either captures the readings as set levels or classifies them against the set
 * level. ReadResults packs a page of results into little-endian bytes. Reset drops the queue and
 * the reported results but keeps each unit's drift.
 */
#include "sim/test_engine.h"

#include <algorithm>
#include <cmath>

#include "sim/dos_time.h"
#include "transport/wire.h"

namespace sim {
namespace {

// How far a healthy unit's level may wander from where it belongs, and how much one reading
// scatters around that level.
constexpr double kMaxDriftDb = 0.5;
// Largest change in a unit's drift from one measurement to the next.
constexpr double kDriftStepDb = 0.05;
constexpr double kNoiseDb = 0.25;

// Cycles through 1..0x7FFF. Since 0x7FFF % 0x7FFF + 1 = 1, the serial wraps without reaching 0 or
// setting bit 15, which ReadResults uses as the in-progress flag.
std::uint16_t NextSerial(std::uint16_t serial) {
    return static_cast<std::uint16_t>(serial % 0x7FFF + 1);  // 15 bits, never 0
}

// Counts up but stays at 0xFFFF instead of wrapping to 0.
std::uint16_t Saturated(std::uint16_t count) {
    return count == 0xFFFF ? count : static_cast<std::uint16_t>(count + 1);
}

// A level for a unit without a set level, the same for the same address on every run.
double NominalLevelDb(std::uint32_t zavAddress) {
    // The drawn value is divided by 4 and offset by -20 dB, giving quarter-dB steps; a draw of 8
    // gives -18.0 dB.
    SplitMix64 hash(zavAddress);
    return -20.0 + static_cast<double>(hash.Below(61)) / 4.0;
}

bool IsFault(std::uint8_t code) { return code == kFaultLow || code == kFaultHigh; }

}  // namespace

// The noise stream is seeded from config.seed XORed with a constant that differs from the one
// PickFaultyUnits uses, so the noise and the fault choice use separate sequences from the same
// seed. Faulty units are chosen once, from the table as it is at construction.
TestEngine::TestEngine(AssignmentImage& table, const SimConfig& config)
    : table_(table), testMs_(config.testMs), noise_(config.seed ^ 0x6E6F697365ULL) {
    PickFaultyUnits(config);
}

void TestEngine::PickFaultyUnits(const SimConfig& config) {
    // Addresses given explicitly are always faulty and are excluded from the random pick below.
    faulty_.insert(config.faultyAddresses.begin(), config.faultyAddresses.end());
    if (config.faultyCount <= 0) return;
    // Prefer units with a set level: without one a unit reads UNKNWN and no fault shows.
    std::vector<std::uint32_t> withLevel, withoutLevel;
    // Only listed units are candidates. Units already in the faulty set are skipped, so they are
    // not counted toward faultyCount.
    for (std::size_t slot = 0; slot < ListedUnitCount(table_); ++slot) {
        const AssignmentRecord record = ReadAssignment(table_, slot);
        if (faulty_.count(record.zavAddress) != 0) continue;
        (record.setLevel == kNoLevel ? withoutLevel : withLevel).push_back(record.zavAddress);
    }
    SplitMix64 pick(config.seed ^ 0x6661756C7479ULL);
    int picked = 0;
    // The pool of units with a set level is drained first. Units without a level are used only if
    // that pool runs out: with faultyCount 3 and two units having a level, both are taken and then
    // one without a level. Each pick is erased from its pool, so no unit is picked twice.
    for (auto* pool : {&withLevel, &withoutLevel}) {
        for (; picked < config.faultyCount && !pool->empty(); ++picked) {
            const std::size_t index = pick.Below(static_cast<std::uint32_t>(pool->size()));
            faulty_.insert((*pool)[index]);
            pool->erase(pool->begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
}

// A unit is identified by address, branch and point id together. A change in any of them clears
// the reading, the counters and the drift.
TestEngine::UnitResult& TestEngine::ResultFor(std::size_t slot, const AssignmentRecord& record) {
    UnitResult& result = results_[slot];
    // A different unit now sits in this slot (the table was written): its history starts afresh.
    if (result.zavAddress != record.zavAddress || result.branch != record.branch ||
        result.pointId != record.pointId) {
        result = UnitResult{};
        result.zavAddress = record.zavAddress;
        result.branch = record.branch;
        result.pointId = record.pointId;
    }
    return result;
}

// Allocating form of the overload below; ReadResults reuses slotScratch_ instead.
std::vector<std::size_t> TestEngine::MatchingSlots(int channel, int branch) const {
    std::vector<std::size_t> slots;
    MatchingSlots(channel, branch, slots);
    return slots;
}

// A channel or branch of 0 matches every value. Slots come out in table order, which fixes both
// the order of measurement in Run and the order of records in ReadResults.
void TestEngine::MatchingSlots(int channel, int branch, std::vector<std::size_t>& slots) const {
    slots.clear();
    const std::size_t units = ListedUnitCount(table_);
    for (std::size_t slot = 0; slot < units; ++slot) {
        const AssignmentRecord record = ReadAssignment(table_, slot);
        if (channel != 0 && ChannelOfPointId(record.pointId) != channel) continue;
        if (branch != 0 && record.branch != branch) continue;
        slots.push_back(slot);
    }
}

// Queue keeps end times ascending, so the loop stops at the first unfinished test. A test that
// ended earlier is stamped back by whole seconds: one that ended 2500 ms before now gets
// deviceSeconds - 2.
void TestEngine::Advance(std::int64_t nowMs, std::int64_t deviceSeconds) {
    while (!queue_.empty() && queue_.front().endMs <= nowMs) {
        const QueuedTest test = queue_.front();
        queue_.pop_front();
        Run(test, deviceSeconds - (nowMs - test.endMs) / 1000);
    }
}

// Returns no serial when kMaxQueuedTests tests are already waiting. Tests run back to back: with
// testMs 3000, a test queued at 0 ends at 3000, and one queued at 1000 starts at 3000 and ends at
// 6000.
std::optional<std::uint16_t> TestEngine::Queue(const TestRequest& request, std::int64_t nowMs) {
    if (queue_.size() >= kMaxQueuedTests) return std::nullopt;
    const std::int64_t start = queue_.empty() ? nowMs : std::max(nowMs, queue_.back().endMs);
    const std::uint16_t serial = nextSerial_;
    nextSerial_ = NextSerial(nextSerial_);
    queue_.push_back({serial, request, start + testMs_});
    return serial;
}

// Set levels and readings are in 1/128 dB, so a set level of -2560 is -20 dB. Each call draws from
// noise_, so the order in which units are measured affects every later reading. The drift moves by
// at most kDriftStepDb per call and stays within ±kMaxDriftDb.
std::int16_t TestEngine::Measure(UnitResult& result, const AssignmentRecord& record) {
    const double levelDb =
        record.setLevel == kNoLevel ? NominalLevelDb(record.zavAddress) : record.setLevel / 128.0;
    result.driftDb = std::clamp(result.driftDb + (noise_.Uniform() * 2.0 - 1.0) * kDriftStepDb,
                                -kMaxDriftDb, kMaxDriftDb);
    // Two uniform draws give a triangular spread: small deviations common, large ones rare.
    double readingDb =
        levelDb + result.driftDb + (noise_.Uniform() + noise_.Uniform() - 1.0) * kNoiseDb;
    if (faulty_.count(record.zavAddress) != 0) {
        // Odd addresses read high, even ones low, always well past the threshold.
        const double offsetDb = kFaultThreshold / 128.0 + 1.5 + noise_.Uniform() * 2.0;
        readingDb += (record.zavAddress % 2 != 0) ? offsetDb : -offsetDb;
    }
    // The reading is rounded to 1/128 dB and clamped to ±32767, so it fits int16_t.
    return static_cast<std::int16_t>(std::clamp(std::lround(readingDb * 128.0), -32767L, 32767L));
}

// The kModeSet bit captures readings as new set levels and takes precedence over kModeNotSet.
// kModeNotSet alone measures only units without a set level.
void TestEngine::Run(const QueuedTest& test, std::int64_t finishedSeconds) {
    const TestRequest& request = test.request;
    const bool capture = (request.mode & kModeSet) != 0;
    const bool onlyNotSet = !capture && (request.mode & kModeNotSet) != 0;
    const std::vector<std::size_t> slots = MatchingSlots(request.channel, request.branch);
    for (std::size_t k = 0; k < slots.size(); ++k) {
        AssignmentRecord record = ReadAssignment(table_, slots[k]);
        // Skipped units keep their previous result, but they still count in k, so the deltaTime
        // spacing covers all matching slots.
        if (onlyNotSet && record.setLevel != kNoLevel) continue;
        UnitResult& result = ResultFor(slots[k], record);
        // deltaTime below is in 1/16 s. With testMs 3000 and 4 slots, the unit at k = 2 gets
        // 3000*16*2/(1000*4) = 24.
        result.reading = Measure(result, record);
        // Units are measured one after another across the test's duration.
        result.deltaTime = static_cast<std::uint16_t>(
            static_cast<std::int64_t>(testMs_) * 16 * static_cast<std::int64_t>(k) /
            (1000 * static_cast<std::int64_t>(slots.size())));
        // A capture writes the reading back into the table as the set level, so the unit reports
        // kSet and its run of faults restarts.
        if (capture) {
            record.setLevel = result.reading;
            WriteAssignment(table_, slots[k], record);
            result.unfiltered = result.filtered = kSet;
            result.faultsInRow = 0;
            continue;
        }
        // A unit with no set level has nothing to compare against, so it reads kUnknown.
        if (record.setLevel == kNoLevel) {
            result.unfiltered = result.filtered = kUnknown;
            result.faultsInRow = 0;
            continue;
        }
        // With threshold T, a reading exactly T below the set level is still kOk; one step lower
        // is kFaultLow.
        const int difference = result.reading - record.setLevel;
        result.unfiltered = difference < -kFaultThreshold  ? kFaultLow
                            : difference > kFaultThreshold ? kFaultHigh
                                                           : kOk;
        // The filtered result reports a fault only once it has persisted for two tests running.
        if (IsFault(result.unfiltered)) {
            result.unfilteredFaults = Saturated(result.unfilteredFaults);
            ++result.faultsInRow;
            // On the first fault in a row, faultsInRow is 1 and filtered is kOk. On the second,
            // filtered takes the fault code and filteredFaults rises. unfilteredFaults counts
            // every fault.
            result.filtered = result.faultsInRow >= 2 ? result.unfiltered : kOk;
            if (IsFault(result.filtered)) result.filteredFaults = Saturated(result.filteredFaults);
        } else {
            result.faultsInRow = 0;
            result.filtered = result.unfiltered;
        }
    }
    // The serial, test count and time change only after every unit has been measured.
    lastSerial_ = test.serial;
    testsRan_ = Saturated(testsRan_);
    lastTestSeconds_ = finishedSeconds;
}

ResultsPage TestEngine::ReadResults(const ResultQuery& query) {
    ResultsPage page;
    page.more = ReadResults(query, page.payload);
    return page;
}

// Pages over the matching slots. A start past the end gives zero records, and a negative
// maxRecords counts as zero. Returns true when more slots follow the page: with 40 matches, start
// 31 and maxRecords 31, nine records are written and it returns false.
bool TestEngine::ReadResults(const ResultQuery& query, std::vector<std::uint8_t>& payload) {
    std::vector<std::size_t>& slots = slotScratch_;
    MatchingSlots(query.channel, query.branch, slots);
    const std::size_t first = std::min<std::size_t>(query.start, slots.size());
    const std::size_t count =
        std::min(slots.size() - first, static_cast<std::size_t>(std::max(query.maxRecords, 0)));
    payload.assign(kResultsHeaderSize + count * kResultRecordSize, 0);
    std::uint8_t* p = payload.data();
    // Bit 15 flags a test in progress. Serials stay within 15 bits, so the flag never overlaps
    // them.
    le::WriteU16(p, static_cast<std::uint16_t>(lastSerial_ | (TestInProgress() ? 0x8000 : 0)));
    // Before any test has run, or after Reset, the time and date fields stay zero.
    if (lastTestSeconds_) {
        const CivilTime when = SecondsToCivil(*lastTestSeconds_);
        le::WriteU16(p + 2, DosTime(when));
        le::WriteU16(p + 4, DosDate(when));
    }
    le::WriteU16(p + 6, testsRan_);
    le::WriteU16(p + 8, static_cast<std::uint16_t>(count));
    p += kResultsHeaderSize;
    for (std::size_t i = 0; i < count; ++i, p += kResultRecordSize) {
        const std::size_t slot = slots[first + i];
        const AssignmentRecord record = ReadAssignment(table_, slot);
        // ResultFor can clear the stored result here as well, so a slot whose unit changed since
        // the last test reports an empty result.
        const UnitResult& result = ResultFor(slot, record);
        le::WriteU16(p, result.deltaTime);
        // Channels above 255 are clamped to fit the one-byte field.
        p[2] = static_cast<std::uint8_t>(std::min(ChannelOfPointId(record.pointId), 255));
        p[3] = record.branch;
        // Signed levels are sent as their 16-bit two's-complement bit pattern.
        le::WriteU16(p + 4, static_cast<std::uint16_t>(record.setLevel));
        le::WriteU16(p + 6, static_cast<std::uint16_t>(result.reading));
        p[8] = result.unfiltered;
        p[9] = result.filtered;
        le::WriteU16(p + 10, result.unfilteredFaults);
        le::WriteU16(p + 12, result.filteredFaults);
    }
    return first + count < slots.size();
}

// nextSerial_ and lastSerial_ are not reset, so serials keep advancing across a reset.
void TestEngine::Reset() {
    queue_.clear();
    for (UnitResult& result : results_) {
        // The unit stays where it is and keeps its drift; only what it reported is forgotten.
        UnitResult cleared;
        cleared.zavAddress = result.zavAddress;
        cleared.branch = result.branch;
        cleared.pointId = result.pointId;
        cleared.driftDb = result.driftDb;
        result = cleared;
    }
    testsRan_ = 0;
    lastTestSeconds_.reset();
}

}  // namespace sim
