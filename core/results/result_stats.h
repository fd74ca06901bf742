// Running statistics per result item: count, mean and sum of squared deviations of the readings
// that passed, one sample per Device test (Welford's update).
#pragma once

#include <array>
#include <cstdint>

struct StatEntry {
    std::int32_t count = 0;
    double mean = 0.0;
    double sumSquares = 0.0;
    double StdDev() const;  // sample standard deviation; meaningful for count > 1
};

class ResultStatistics {
public:
    static constexpr int kEntries = 336;

    // The entry for index, or nullptr when index is 336 or more; feeds reading first when asked.
    const StatEntry* UpdateStatistics(int index, double reading, bool feed);
    void Reset();  // every entry to zero and LastSerial to 0

    std::uint16_t LastSerial = 0;

private:
    std::array<StatEntry, kEntries> entries_{};
};

// Whether a record's reading is a new sample: only passed ("OK", code 2) readings, only once the
// Device has run a test, never while a test is running, and never twice for the same test (the
// serial word equals the last complete result set's).
bool FeedsStatistics(std::uint16_t testsRan, std::uint8_t unfilteredCode, std::uint16_t serialWord,
                     std::uint16_t lastSerial);
