// Reading a whole result set, page by page, as the console's "Get Results" does, and printing it
// in each output format. Shared by `results` and `qa`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/common_options.h"
#include "cli/device_session.h"
#include "core/results/qa_report.h"
#include "core/results/result_stats.h"
#include "core/results/results_export.h"
#include "core/results/results_report.h"

struct ResultPageRead : ResultSetPage {
    bool moreFlag = false;
};

struct ResultSetRead {
    int exitCode = 0;  // 0, or the failed answer's exit code (already reported on stderr)
    std::uint8_t errorStatus = 0;  // the Device's status when it answered with an error
    std::vector<ResultPageRead> pages;

    bool TestActive() const { return !pages.empty() && pages.front().page.header.TestActive(); }
};

// Every page from the first; channel and branch are filter indices (0 = all).
ResultSetRead ReadResultSet(DeviceSession& session, DeviceAddr address, int channel, int branch);

// What printing a set found: records with a fault code, and (QA) modules with faults.
struct PrintedSet {
    int faults = 0;
    int moduleFaults = 0;
    std::vector<std::string> textLines;  // the report as the console shows it (text format)
};

// The console's report lines; with a lookup (not null) in the QA layout.
PrintedSet RenderResultSet(const ResultSetRead& set, bool tracking, ResultStatistics& stats,
                           const ZavAddressLookup* lookup);
// Prints the set to stdout in the chosen format and returns what it found.
PrintedSet PrintResultSet(OutputFormat format, const ResultSetRead& set, bool tracking,
                          ResultStatistics& stats, const ZavAddressLookup* lookup);
