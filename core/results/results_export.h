// Result records for machines: one CSV row or one JSON object per record, with the same column
// names in both. Levels in dBu with '.' as decimal point; a level without value (NO SET, UNKNWN)
// is an empty cell in CSV and null in JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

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
