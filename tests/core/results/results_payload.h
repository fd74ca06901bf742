// Builds read-results reply payloads the way a Device lays them out, for feeding the report code
// and the window's reply handler.
#pragma once

#include <cstdint>
#include <vector>

#include "core/results/results_report.h"
#include "transport/little_endian.h"

inline std::vector<std::uint8_t> ResultsPayload(const ResultsHeader& header,
                                                const std::vector<ResultRecord>& records) {
    std::vector<std::uint8_t> bytes;
    le::AppendU16(bytes, header.serialWord);
    le::AppendU16(bytes, header.time);
    le::AppendU16(bytes, header.date);
    le::AppendU16(bytes, header.testsRan);
    le::AppendU16(bytes, header.recordCount);
    for (const ResultRecord& r : records) {
        le::AppendU16(bytes, r.deltaTime);
        bytes.push_back(r.channel);
        bytes.push_back(r.branch);
        le::AppendU16(bytes, static_cast<std::uint16_t>(r.setLevel));
        le::AppendU16(bytes, static_cast<std::uint16_t>(r.reading));
        bytes.push_back(r.unfilteredCode);
        bytes.push_back(r.filteredCode);
        le::AppendU16(bytes, r.unfilteredFaults);
        le::AppendU16(bytes, r.filteredFaults);
    }
    return bytes;
}

// A header whose record count matches the records that follow.
inline ResultsHeader HeaderFor(std::uint16_t serialWord, std::uint16_t testsRan,
                               std::size_t records) {
    ResultsHeader header;
    header.serialWord = serialWord;
    header.testsRan = testsRan;
    header.recordCount = static_cast<std::uint16_t>(records);
    return header;
}

// The record of the reference report line: delta 200/16, channel 3, branch 7, set level -10.00,
// reading -10.25, both codes OK, filtered fault count 2.
inline ResultRecord ExampleRecord() {
    ResultRecord r;
    r.deltaTime = 200;
    r.channel = 3;
    r.branch = 7;
    r.setLevel = -1280;
    r.reading = -1312;
    r.unfilteredCode = 2;
    r.filteredCode = 2;
    r.unfilteredFaults = 0;
    r.filteredFaults = 2;
    return r;
}

// A passed record on channel 1 with the given reading in 1/128 dBu.
inline ResultRecord OkRecord(std::int16_t reading, std::uint8_t branch = 1) {
    ResultRecord r;
    r.deltaTime = 16;
    r.channel = 1;
    r.branch = branch;
    r.setLevel = reading;
    r.reading = reading;
    r.unfilteredCode = 2;
    r.filteredCode = 2;
    return r;
}
