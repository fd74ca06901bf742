/*
 * Turns a page of test results into the QA report's text lines and fault counts, and formats the
 * closing and error lines. RenderQAResultsPage adds headings on the first page. For each record it
 * asks RecordStatistics for tracking figures and the lookup for a ZAV address, then formats the
 * line with FormatQAReportLine. The caller learns whether to clear the memo and whether more
 * records follow.
 */
#include "core/results/qa_report.h"

#include <cstdio>

namespace {

std::string Unsigned(const char* format, unsigned long value) {
    char buffer[32];
    // A formatting error gives an empty string. An unsigned long needs at most 20 digits, so these
    // formats fit the 32-byte buffer.
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    return length < 0 ? std::string() : std::string(buffer);
}

const char* CommandWords(QACommand command) {
    // Any command other than StartTest is described as the read-results command.
    return command == QACommand::StartTest ? "start test command" : "read results command";
}

}  // namespace

std::vector<std::string> FormatQAReportHeadings(const ResultsHeader& header, bool tracking) {
    // The two heading rows line up with the columns of FormatQAReportLine. Tracking adds the three
    // statistics columns.
    std::string columns = "     Module Chan Branch Set Lvl Reading   Last  Num";
    std::string units = "Item Address  ID   Num    (dBu)   (dBu)  Result Flts";
    if (tracking) {
        columns += "    Num   Mean  StdDev";
        units += "  Tests  (dBu)  (dBu)";
    }
    // The serial line comes first, then a blank line, then the two heading rows.
    return {FormatSerialLine(header), std::string(), columns, units};
}

std::string FormatQAReportLine(unsigned item, const ResultRecord& record,
                               std::optional<std::uint32_t> zavAddress, const StatEntry* stats) {
    // Item numbers are right-aligned in four columns, counting from 1.
    std::string line = Unsigned("%4lu", item);
    // The address field is 24 bits wide, so it never overflows its eight columns.
    line += zavAddress ? Unsigned("%8lu", *zavAddress & 0xFFFFFFu) : std::string(8, ' ');
    // Channel takes four columns and branch five, then two spaces lead into the level columns.
    line += Unsigned("%4lu", record.channel) + Unsigned("%5lu", record.branch) + "  ";
    line += FormatLevel(record.setLevel, "  NO SET");
    line += FormatLevel(record.reading, "  UNKNWN");
    line += std::string("  ") + ResultWord(record.unfilteredCode) +
            Unsigned("%5lu", record.unfilteredFaults);
    line += FormatStatsColumns(stats);
    return line;
}

RenderedQAPage RenderQAResultsPage(const ResultsPage& page, std::uint16_t startIndex, bool moreFlag,
                                   bool tracking, ResultStatistics& stats,
                                   const ZavAddressLookup& lookup) {
    RenderedQAPage out;
    // An incomplete header gives a warning line in place of headings, but the records are still
    // printed. Only the page at start index 0 clears the memo and adds headings; later pages
    // append.
    if (!page.headerComplete) {
        out.lines.push_back("Incomplete Response Header");
    } else if (startIndex == 0) {
        out.clearMemo = true;
        out.lines = FormatQAReportHeadings(page.header, tracking);
    }
    for (std::size_t i = 0; i < page.records.size(); ++i) {
        const ResultRecord& record = page.records[i];
        // Numbering continues across pages: with startIndex 20, the first record is item 21.
        const int index = startIndex + static_cast<int>(i);
        const StatEntry* entry = RecordStatistics(page.header, record, index, tracking, stats);
        const std::optional<std::uint32_t> address =
            lookup ? lookup(record.channel, record.branch) : std::nullopt;
        out.lines.push_back(
            FormatQAReportLine(static_cast<unsigned>(index + 1), record, address, entry));
        // The two counts differ: faults counts records whose result code is a fault, while
        // moduleFaults counts records with a nonzero fault count, which is the figure
        // FormatQASummary takes.
        if (IsFaultCode(record.unfilteredCode)) ++out.faults;
        if (record.unfilteredFaults != 0) ++out.moduleFaults;
    }
    out.recordsPrinted = static_cast<int>(page.records.size());
    // More follows when the Device says so, or when the page was cut short.
    out.moreFollows = moreFlag || page.truncated;
    return out;
}

std::string FormatQASummary(int moduleFaults) {
    return std::string("QA Test Finished. There are ") +
           (moduleFaults == 0 ? std::string("no")
                              : Unsigned("%lu", static_cast<unsigned long>(moduleFaults))) +
           " modules with faults.";
}

std::string FormatQANoAnswerLine(QACommand command) {
    return std::string("Device failed to respond to ") + CommandWords(command) +
           ". Test Terminated!";
}

std::string FormatQAErrorStatusLine(QACommand command, unsigned status) {
    return "Device responded with error status " + std::to_string(status) + " to " +
           CommandWords(command) + ". Test Terminated!";
}

std::string FormatQANotSentLine(QACommand command) {
    return std::string("Could not send the ") + CommandWords(command) + ". Test Terminated!";
}
