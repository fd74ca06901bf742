/*
 * Reads a Device's result set through repeated read-results requests and turns the collected pages
 * into the report or a machine format. ReadResultSet asks first from index 0 and then from the
 * index after the records already received, until a page ends the set or a request fails.
 * RenderResultSet builds the console's lines, in the QA layout when a lookup is given, and sums
 * the fault counts. PrintResultSet either prints those lines or, for CSV and JSON, counts faults
 * per record and emits each record once. The caller's statistics object is fed as the records go
 * by.
 */
#include "cli/result_set.h"

#include "cli/output.h"
#include "core/results/device_requests.h"
#include "core/results/results_export.h"
#include "transport/little_endian.h"

// The filter is built once, and only its start field changes between requests. Example: the first
// page brings 30 records and says more follow, so the next request asks from index 30. A failed
// request returns the pages read so far together with the exit code and status.
ResultSetRead ReadResultSet(DeviceSession& session, DeviceAddr address, int channel, int branch) {
    ResultSetRead set;
    std::uint8_t filter[6];
    const int length = BuildResultsFilter(channel, branch, filter);
    std::uint16_t start = 0;
    for (;;) {
        // Bytes 2 and 3 of the filter carry the little-endian index of the first record wanted.
        le::WriteU16(filter + 2, start);
        const Answer answer = session.Exchange(address, kReadResults, std::span(filter, length));
        if (!answer.Ok()) {
            set.exitCode = ReportFailedAnswer(answer, "read results");
            set.errorStatus = answer.status;
            return set;
        }
        ResultPageRead read;
        read.page =
            ParseResultsPage(answer.payload.data(), static_cast<int>(answer.payload.size()));
        read.startIndex = start;
        read.moreFlag = answer.moreFollows;
        // A page asks for a follow-up when the Device flags more or the parser found it truncated,
        // but never when it held no record.
        const bool more = (read.moreFlag || read.page.truncated) && !read.page.records.empty();
        start = static_cast<std::uint16_t>(start + read.page.records.size());
        set.pages.push_back(std::move(read));
        // A page that brought no record ends the set: asking again could go on for ever.
        if (!more) return set;
    }
}

// A page that sets clearMemo drops the lines collected so far, so the text keeps only what follows
// the last such page, while faults and module faults still add up over every page.
PrintedSet RenderResultSet(const ResultSetRead& set, bool tracking, ResultStatistics& stats,
                           const ZavAddressLookup* lookup) {
    PrintedSet printed;
    for (const ResultPageRead& read : set.pages) {
        RenderedPage out;
        if (lookup != nullptr) {
            const RenderedQAPage qa = RenderQAResultsPage(read.page, read.startIndex, read.moreFlag,
                                                          tracking, stats, *lookup);
            printed.moduleFaults += qa.moduleFaults;
            out = qa;
        } else {
            out = RenderResultsPage(read.page, read.startIndex, read.moreFlag, tracking, stats);
        }
        if (out.clearMemo) printed.textLines.clear();
        printed.textLines.insert(printed.textLines.end(), out.lines.begin(), out.lines.end());
        printed.faults += out.faults;
    }
    return printed;
}

namespace {

// last_at is the part of the console's serial line after "Last at " (8 characters), or empty when
// that line has no such text.
nlohmann::json HeaderJson(const ResultsHeader& header) {
    const std::string serialLine = FormatSerialLine(header);
    const std::size_t lastAt = serialLine.find("Last at ");
    return {{"serial", header.Serial()},
            {"test_active", header.TestActive()},
            {"tests_ran", header.testsRan},
            {"last_at", lastAt == std::string::npos ? "" : serialLine.substr(lastAt + 8)}};
}

}  // namespace

// In CSV and JSON the counts come from each record's unfiltered code and fault count rather than
// from rendered pages, and textLines stays empty.
PrintedSet PrintResultSet(OutputFormat format, const ResultSetRead& set, bool tracking,
                          ResultStatistics& stats, const ZavAddressLookup* lookup) {
    if (format == OutputFormat::Text) {
        PrintedSet printed = RenderResultSet(set, tracking, stats, lookup);
        for (const std::string& line : printed.textLines) PrintLine(line);
        return printed;
    }
    // Machines get every record once, with the same statistics rule as the report.
    PrintedSet printed;
    for (const ResultPageRead& read : set.pages) {
        for (const ResultRecord& record : read.page.records) {
            if (IsFaultCode(record.unfilteredCode)) ++printed.faults;
            if (record.unfilteredFaults != 0) ++printed.moduleFaults;
        }
    }
    // Every record goes through RecordStatistics with the same tracking flag and the shared stats,
    // so CSV and JSON keep the same statistics as the text report.
    const auto feedAndLookUp = [&](const ResultsHeader& header, const ResultRecord& record,
                                   int index) {
        return RecordStatistics(header, record, index, tracking, stats);
    };
    if (format == OutputFormat::Csv) {
        // The export takes plain ResultSetPage values, so each page is copied without its
        // moreFlag.
        const std::vector<ResultSetPage> pages(set.pages.begin(), set.pages.end());
        for (const std::string& line : ResultSetCsvLines(pages, tracking, feedAndLookUp))
            PrintLine(line);
        return printed;
    }
    nlohmann::json records = nlohmann::json::array();
    for (const ResultPageRead& read : set.pages) {
        for (std::size_t i = 0; i < read.page.records.size(); ++i) {
            const ResultRecord& record = read.page.records[i];
            // The index counts over the whole set; for example, record 2 of a page starting at 30
            // has index 32 and is numbered 33 in the JSON.
            const int index = read.startIndex + static_cast<int>(i);
            records.push_back(ResultsJsonRecord(static_cast<unsigned>(index + 1), record, tracking,
                                                feedAndLookUp(read.page.header, record, index)));
        }
    }
    // Header fields appear only when the first page brought a complete header; otherwise the
    // document holds just the records.
    nlohmann::json document = set.pages.empty() || !set.pages.front().page.headerComplete
                                  ? nlohmann::json::object()
                                  : HeaderJson(set.pages.front().page.header);
    document["records"] = std::move(records);
    PrintJson(document);
    return printed;
}
