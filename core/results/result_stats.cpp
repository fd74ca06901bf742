/*
 * Keeps a running count, mean and sum of squared deviations for each result item using Welford's
 * update, and decides whether a record's reading counts as a new sample.
 */
#include "core/results/result_stats.h"

#include <cmath>

double StatEntry::StdDev() const { return count > 1 ? std::sqrt(sumSquares / (count - 1)) : 0.0; }

const StatEntry* ResultStatistics::UpdateStatistics(int index, double reading, bool feed) {
    if (index < 0 || index >= kEntries) return nullptr;
    StatEntry& entry = entries_[static_cast<std::size_t>(index)];
    if (feed) {
        const double oldMean = entry.mean;
        entry.count += 1;
        // Example: readings 1 then 3 give mean 1, then 2 with sumSquares (3-1)*(3-2) = 2, so
        // StdDev is sqrt(2/1) ≈ 1.414.
        entry.mean = oldMean + (reading - oldMean) / entry.count;
        entry.sumSquares += (reading - oldMean) * (reading - entry.mean);
    }
    // The entry is returned even when it is not fed, so its current statistics can still be shown.
    return &entry;
}

void ResultStatistics::Reset() {
    entries_.fill(StatEntry{});
    LastSerial = 0;
}

bool FeedsStatistics(std::uint16_t testsRan, std::uint8_t unfilteredCode, std::uint16_t serialWord,
                     std::uint16_t lastSerial) {
    return testsRan != 0 && unfilteredCode == 2 && (serialWord & 0x8000) == 0 &&
           serialWord != lastSerial;
}
