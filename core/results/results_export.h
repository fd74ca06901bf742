// Result records for machines: one CSV row or one JSON object per record, with the same column
// names in both. Levels in dBu with '.' as decimal point; a level without value (NO SET, UNKNWN)
// is an empty cell in CSV and null in JSON.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/results/qa_report.h"
#include "core/results/result_stats.h"
#include "core/results/results_report.h"

// The header line (no line end); with statistics it adds samples, mean_dbu and stddev_dbu.
std::string ResultsCsvHeader(bool withStats);
// One record's row (no line end). `stats` may be null; the statistics cells stay empty then,
// and the standard deviation stays empty below two samples.
std::string ResultsCsvRow(unsigned item, const ResultRecord& record, bool withStats,
                          const StatEntry* stats);
nlohmann::json ResultsJsonRecord(unsigned item, const ResultRecord& record, bool withStats,
                                 const StatEntry* stats);

// A CSV cell, quoted (RFC 4180) when it holds a comma, a quote or a line break.
std::string CsvCell(const std::string& text);

// One page of a result set as it was read: its records start at list position startIndex.
struct ResultSetPage {
    std::uint16_t startIndex = 0;
    ResultsPage page;
};

// The statistics entry shown with a record at list position `index` (may return null).
using RecordStatsLookup =
    std::function<const StatEntry*(const ResultsHeader&, const ResultRecord&, int index)>;

// A whole result set: the header line, then one row per record of every page, in order, items
// numbered by list position from 1. Lines without line ends.
std::vector<std::string> ResultSetCsvLines(const std::vector<ResultSetPage>& pages, bool withStats,
                                           const RecordStatsLookup& stats);

// A QA run's per-module summary: one row per record with the unit's ZAV address (empty when the
// channel and branch have no assignment), its unfiltered fault count and the tests the Device
// had run.
std::string QaSummaryCsvHeader();
std::vector<std::string> QaSummaryCsvLines(const std::vector<ResultSetPage>& pages,
                                           const ZavAddressLookup& lookup);

// Lines joined into a file's text, each ended by a line feed.
std::string CsvText(const std::vector<std::string>& lines);
