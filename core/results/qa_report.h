// The QA run's per-module report: the same reply as the results report, printed with each
// unit's ZAV address in place of the delta time and filtered columns, and the texts that end a
// run. No widgets: the window copies these lines into its memo.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/results/result_stats.h"
#include "core/results/results_report.h"

// The ZAV address assigned to a channel and branch, or nothing when none is.
using ZavAddressLookup = std::function<std::optional<std::uint32_t>(int channel, int branch)>;

// The four heading lines: serial line, empty line, two column-heading lines.
std::vector<std::string> FormatQAReportHeadings(const ResultsHeader& header, bool tracking);
// One record's line; eight blanks stand for a unit without assignment, and `stats` (may be null)
// adds the statistics columns when it holds 2 or more samples.
std::string FormatQAReportLine(unsigned item, const ResultRecord& record,
                               std::optional<std::uint32_t> zavAddress, const StatEntry* stats);

// What printing one QA page produces. Besides the fault tally of every report (unfiltered fault
// codes, which decides logging) it counts the modules that have faulted at all (a non-zero
// unfiltered fault count), for the summary.
struct RenderedQAPage : RenderedPage {
    int moduleFaults = 0;
};
// Prints one page as RenderResultsPage does, in the QA layout.
RenderedQAPage RenderQAResultsPage(const ResultsPage& page, std::uint16_t startIndex, bool moreFlag,
                                   bool tracking, ResultStatistics& stats,
                                   const ZavAddressLookup& lookup);

// "QA Test Finished. There are <n or no> modules with faults."
std::string FormatQASummary(int moduleFaults);

// The two commands whose failures end a run.
enum class QACommand { StartTest, ReadResults };
// "Device failed to respond to <command>. Test Terminated!"
std::string FormatQANoAnswerLine(QACommand command);
// "Device responded with error status <status> to <command>. Test Terminated!"
std::string FormatQAErrorStatusLine(QACommand command, unsigned status);
// "Could not send the <command>. Test Terminated!": the request did not go out at all (no free
// frame, request table full, transport closed), so no answer will ever come to carry the run on.
std::string FormatQANotSentLine(QACommand command);
