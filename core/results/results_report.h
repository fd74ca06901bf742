// The read-results reply as the Device sends it (a 10-byte header, then 14-byte records), and the
// fixed-width report lines printed from it. No widgets: the window copies these lines into its memo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/results/result_stats.h"

inline constexpr int kResultsHeaderSize = 10;
inline constexpr int kResultRecordSize = 14;
// A level of -32768 (1/128 dBu) carries no value.
inline constexpr std::int16_t kNoLevel = -32768;
// Bit 15 of the serial word: the Device is running a test right now.
inline constexpr std::uint16_t kSerialTestActive = 0x8000;

struct ResultsHeader {
    std::uint16_t serialWord = 0;  // bits 0-14 serial of the last test, bit 15 test in progress
    std::uint16_t time = 0;        // MS-DOS time of the last test
    std::uint16_t date = 0;        // MS-DOS date of the last test
    std::uint16_t testsRan = 0;    // tests since the results were last reset
    std::uint16_t recordCount = 0;

    bool TestActive() const { return (serialWord & kSerialTestActive) != 0; }
    std::uint16_t Serial() const { return serialWord & 0x7FFF; }
};

struct ResultRecord {
    std::uint16_t deltaTime = 0;  // sixteenths
    std::uint8_t channel = 0;
    std::uint8_t branch = 0;
    std::int16_t setLevel = kNoLevel;  // 1/128 dBu
    std::int16_t reading = kNoLevel;   // 1/128 dBu
    std::uint8_t unfilteredCode = 0;
    std::uint8_t filteredCode = 0;
    std::uint16_t unfilteredFaults = 0;
    std::uint16_t filteredFaults = 0;
};

ResultsHeader ReadResultsHeader(const std::uint8_t* bytes);
ResultRecord ReadResultRecord(const std::uint8_t* bytes);

// One reply's payload taken apart. A payload under 10 bytes has no usable header (all zeros);
// a record count larger than the payload holds is cut to the whole records present, and the
// reply then counts as one that more records follow.
struct ResultsPage {
    bool headerComplete = false;
    ResultsHeader header;
    std::vector<ResultRecord> records;
    bool truncated = false;
};
ResultsPage ParseResultsPage(const std::uint8_t* payload, int length);

// The six-character word for a result code; six spaces for codes above 4.
const char* ResultWord(std::uint8_t code);
// Codes 3 (FAULT-) and 4 (FAULT+) are faults; higher codes are counted with them when tallying.
inline bool IsFaultCode(std::uint8_t code) { return code >= 3; }
inline double LevelDbu(std::int16_t raw) { return raw / 128.0; }

// A level column: `none` for a level without value, else "%8.2f" of the level in dBu.
std::string FormatLevel(std::int16_t raw, const char* none);
// The statistics columns (count, mean, standard deviation); empty without an entry or below two
// samples.
std::string FormatStatsColumns(const StatEntry* stats);
// The statistics entry of the record at list position `index` while tracking, fed first under
// the feed rule; nullptr when not tracking, without a reading, or beyond the table.
const StatEntry* RecordStatistics(const ResultsHeader& header, const ResultRecord& record,
                                  int index, bool tracking, ResultStatistics& stats);

// "Serial Number: ..., Tests Ran ..., Last at yyyy/mm/dd hh:mm:ss"
std::string FormatSerialLine(const ResultsHeader& header);
// The four heading lines of a report (serial line, empty line, two column-heading lines).
std::vector<std::string> FormatReportHeadings(const ResultsHeader& header, bool tracking);
// One record's line; `stats` (may be null) adds the statistics columns when it holds 2 or more
// samples.
std::string FormatReportLine(unsigned item, const ResultRecord& record, const StatEntry* stats);

// What printing one page produces; the window applies it to its memo and labels.
struct RenderedPage {
    bool clearMemo = false;  // first page with a complete header: start a new report
    std::vector<std::string> lines;
    int faults = 0;            // records whose unfiltered code is a fault
    int recordsPrinted = 0;    // advance of the start index for the next page
    bool moreFollows = false;  // ask for the next page
};

// Prints one page of a result set: headings on the first page (startIndex 0), or
// "Incomplete Response Header" when the payload has no header; one line per record numbered from
// startIndex + 1. While `tracking`, every record with a reading looks up (and, under the feed
// rule, feeds) its statistics entry in `stats`. `moreFlag` is bit 7 of the reply's flags.
RenderedPage RenderResultsPage(const ResultsPage& page, std::uint16_t startIndex, bool moreFlag,
                               bool tracking, ResultStatistics& stats);
