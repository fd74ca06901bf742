/*
 * Decodes the Device's read-results reply and prints it as fixed-width report lines.
 * ParseResultsPage reads the little-endian header and records and caps the record count at what
 * actually arrived. RenderResultsPage then prints the headings on the first page and one line per
 * record, counts faults and, while tracking, looks up and feeds each record's statistics entry
 * through RecordStatistics. The caller advances the start index by recordsPrinted and asks again
 * while moreFollows holds.
 */
#include "core/results/results_report.h"

#include <cstdarg>
#include <cstdio>

#include "core/results/device_time.h"
#include "transport/little_endian.h"

namespace {

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    // Output longer than 159 characters is cut to fit the buffer, and an encoding error gives an
    // empty string.
    char buffer[160];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) return {};
    return std::string(buffer, static_cast<std::size_t>(length) < sizeof buffer
                                   ? static_cast<std::size_t>(length)
                                   : sizeof buffer - 1);
}

}  // namespace

std::string FormatLevel(std::int16_t raw, const char* none) {
    // Example: raw 640 prints as "    5.00"; the `none` texts passed by this file are also eight
    // characters wide.
    return raw == kNoLevel ? std::string(none) : Format("%8.2f", LevelDbu(raw));
}

std::string FormatStatsColumns(const StatEntry* stats) {
    // A single sample has no spread, so nothing is printed until count reaches 2; the output is 21
    // characters wide (6+8+7).
    if (stats == nullptr || stats->count <= 1) return {};
    return Format("%6u%8.3f%7.3f", static_cast<unsigned>(stats->count), stats->mean,
                  stats->StdDev());
}

const StatEntry* RecordStatistics(const ResultsHeader& header, const ResultRecord& record,
                                  int index, bool tracking, ResultStatistics& stats) {
    // Records without a reading get no entry and are never fed, even while tracking.
    if (!tracking || record.reading == kNoLevel) return nullptr;
    const bool feed = FeedsStatistics(header.testsRan, record.unfilteredCode, header.serialWord,
                                      stats.LastSerial);
    // A repeated set (same serial word) is not fed again, but its entry is still returned for
    // display.
    return stats.UpdateStatistics(index, LevelDbu(record.reading), feed);
}

ResultsHeader ReadResultsHeader(const std::uint8_t* bytes) {
    // Five consecutive little-endian words in member order: serial word, time, date, tests ran,
    // record count.
    return {le::ReadU16(bytes), le::ReadU16(bytes + 2), le::ReadU16(bytes + 4),
            le::ReadU16(bytes + 6), le::ReadU16(bytes + 8)};
}

ResultRecord ReadResultRecord(const std::uint8_t* bytes) {
    ResultRecord record;
    // Record layout: bytes 0-1 delta time, byte 2 channel, byte 3 branch, bytes 4-5 set level,
    // bytes 6-7 reading, bytes 8-9 the two codes, bytes 10-13 the two fault counts.
    record.deltaTime = le::ReadU16(bytes);
    record.channel = bytes[2];
    record.branch = bytes[3];
    record.setLevel = le::ReadI16(bytes + 4);
    record.reading = le::ReadI16(bytes + 6);
    record.unfilteredCode = bytes[8];
    record.filteredCode = bytes[9];
    record.unfilteredFaults = le::ReadU16(bytes + 10);
    record.filteredFaults = le::ReadU16(bytes + 12);
    return record;
}

ResultsPage ParseResultsPage(const std::uint8_t* payload, int length) {
    ResultsPage page;
    if (length < kResultsHeaderSize) return page;  // no header and so no records
    page.headerComplete = true;
    page.header = ReadResultsHeader(payload);
    // Example: a length of 52 holds (52-10)/14 = 3 whole records, so an announced count of 5 is
    // cut to 3 and the page is marked truncated.
    const int whole = (length - kResultsHeaderSize) / kResultRecordSize;
    int count = page.header.recordCount;
    if (whole < count) {
        count = whole;
        page.truncated = true;
    }
    page.records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        page.records.push_back(
            ReadResultRecord(payload + kResultsHeaderSize + i * kResultRecordSize));
    return page;
}

const char* ResultWord(std::uint8_t code) {
    static const char* const kWords[] = {"UNKNWN", " SET  ", "  OK  ", "FAULT-", "FAULT+"};
    // Codes 0 to 4 index the table; anything higher gets six spaces so the columns stay aligned.
    return code < 5 ? kWords[code] : "      ";
}

std::string FormatSerialLine(const ResultsHeader& header) {
    const DosDate date = DecodeDosDate(header.date);
    const DosTime time = DecodeDosTime(header.time);
    // The serial leaves out bit 15, and the date and time are decoded from their MS-DOS encodings.
    return Format("Serial Number: %u, Tests Ran %u, Last at %4u/%2.2u/%2.2u %2u:%2.2u:%2.2u",
                  unsigned{header.Serial()}, unsigned{header.testsRan},
                  static_cast<unsigned>(date.year), static_cast<unsigned>(date.month),
                  static_cast<unsigned>(date.day), static_cast<unsigned>(time.hour),
                  static_cast<unsigned>(time.minute), static_cast<unsigned>(time.second));
}

std::vector<std::string> FormatReportHeadings(const ResultsHeader& header, bool tracking) {
    std::string columns = "      Delta Chan Branch Set Lvl Reading  Unfiltered    Filtered";
    std::string units = "Item   Time  ID   Num    (dBu)   (dBu)  Result Flts  Result Flts";
    if (tracking) {
        columns += "    Num   Mean  StdDev";
        units += "  Tests  (dBu)  (dBu)";
    }
    return {FormatSerialLine(header), std::string(), columns, units};
}

std::string FormatReportLine(unsigned item, const ResultRecord& record, const StatEntry* stats) {
    // Example: item 3, deltaTime 40, channel 1, branch 2 start as "   3   2.50   1    2  ".
    std::string line = Format("%4u%7.2f%4u%5u  ", item, record.deltaTime / 16.0,
                              unsigned{record.channel}, unsigned{record.branch});
    line += FormatLevel(record.setLevel, "  NO SET");
    line += FormatLevel(record.reading, "  UNKNWN");
    line += Format("  %s%5u  %s%5u", ResultWord(record.unfilteredCode),
                   unsigned{record.unfilteredFaults}, ResultWord(record.filteredCode),
                   unsigned{record.filteredFaults});
    line += FormatStatsColumns(stats);
    return line;
}

RenderedPage RenderResultsPage(const ResultsPage& page, std::uint16_t startIndex, bool moreFlag,
                               bool tracking, ResultStatistics& stats) {
    RenderedPage out;
    // Without a header the page has no records, so only this line is printed and the memo is not
    // cleared.
    if (!page.headerComplete) {
        out.lines.push_back("Incomplete Response Header");
    } else if (startIndex == 0) {
        out.clearMemo = true;
        out.lines = FormatReportHeadings(page.header, tracking);
    }
    for (std::size_t i = 0; i < page.records.size(); ++i) {
        const ResultRecord& record = page.records[i];
        const int index = startIndex + static_cast<int>(i);
        const StatEntry* entry = RecordStatistics(page.header, record, index, tracking, stats);
        out.lines.push_back(FormatReportLine(static_cast<unsigned>(index + 1), record, entry));
        // Only the unfiltered code is counted, so a record whose filtered code is a fault but
        // whose unfiltered code is not adds nothing.
        if (IsFaultCode(record.unfilteredCode)) ++out.faults;
    }
    out.recordsPrinted = static_cast<int>(page.records.size());
    // A truncated page also sets moreFollows, so another page is asked for after the records that
    // were printed.
    out.moreFollows = moreFlag || page.truncated;
    return out;
}
