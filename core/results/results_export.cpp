/*
 * Turns result records into CSV rows and JSON objects, and whole collected result sets into CSV
 * lines. Both formats share the same helpers: ResultName strips the padding from the report word,
 * levels become dBu or empty/null, and statistics cells are filled only when an entry has samples,
 * with the deviation only from two samples. ResultSetCsvLines and QaSummaryCsvLines walk every
 * page's records in order and number each item as its page's start index plus its position plus
 * one. CsvText then joins the lines into file text.
 */
#include "core/results/results_export.h"

#include <cstdio>

namespace {

std::string Fixed(double value, int decimals) {
    char text[32];
    // decimals sets the precision, so Fixed(-3.5, 2) gives "-3.50".
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string LevelCell(std::int16_t raw) {
    // Example: raw 256 gives "2.00" (dBu); kNoLevel gives an empty cell.
    return raw == kNoLevel ? std::string() : Fixed(LevelDbu(raw), 2);
}

nlohmann::json LevelValue(std::int16_t raw) {
    // JSON keeps the full double, while CSV rounds it to two decimals.
    return raw == kNoLevel ? nlohmann::json(nullptr) : nlohmann::json(raw / 128.0);
}

// The result word without the padding the report aligns it with.
std::string ResultName(std::uint8_t code) {
    std::string word = ResultWord(code);
    // Example: "  OK  " becomes "OK"; a word made only of spaces (codes above 4) becomes the code
    // number, so code 7 is written as "7".
    const auto first = word.find_first_not_of(' ');
    if (first == std::string::npos) return std::to_string(code);
    return word.substr(first, word.find_last_not_of(' ') - first + 1);
}

bool HasStats(const StatEntry* stats) { return stats != nullptr && stats->count > 0; }
// A standard deviation needs two samples.
bool HasSpread(const StatEntry* stats) { return HasStats(stats) && stats->count > 1; }

}  // namespace

std::string CsvCell(const std::string& text) {
    // Text without a comma, quote, CR or LF is left as it is; otherwise every quote is doubled and
    // the whole cell is wrapped, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string ResultsCsvHeader(bool withStats) {
    std::string header =
        "item,delta_s,channel,branch,set_level_dbu,reading_dbu,unfiltered_result,"
        "unfiltered_faults,filtered_result,filtered_faults";
    if (withStats) header += ",samples,mean_dbu,stddev_dbu";
    return header;
}

std::string ResultsCsvRow(unsigned item, const ResultRecord& record, bool withStats,
                          const StatEntry* stats) {
    // deltaTime is in sixteenths, so 40 gives 2.50 seconds; only the result names pass through
    // CsvCell, because the numbers never need quoting.
    std::string row = std::to_string(item) + ',' + Fixed(record.deltaTime / 16.0, 2) + ',' +
                      std::to_string(record.channel) + ',' + std::to_string(record.branch) + ',' +
                      LevelCell(record.setLevel) + ',' + LevelCell(record.reading) + ',' +
                      CsvCell(ResultName(record.unfilteredCode)) + ',' +
                      std::to_string(record.unfilteredFaults) + ',' +
                      CsvCell(ResultName(record.filteredCode)) + ',' +
                      std::to_string(record.filteredFaults);
    if (withStats) {
        // Without an entry or samples, three empty cells keep the row's column count equal to the
        // header's.
        if (HasStats(stats))
            row += ',' + std::to_string(stats->count) + ',' + Fixed(stats->mean, 3) + ',' +
                   (HasSpread(stats) ? Fixed(stats->StdDev(), 3) : std::string());
        else
            row += ",,,";
    }
    return row;
}

nlohmann::json ResultsJsonRecord(unsigned item, const ResultRecord& record, bool withStats,
                                 const StatEntry* stats) {
    nlohmann::json object = {
        {"item", item},
        {"delta_s", record.deltaTime / 16.0},
        {"channel", record.channel},
        {"branch", record.branch},
        {"set_level_dbu", LevelValue(record.setLevel)},
        {"reading_dbu", LevelValue(record.reading)},
        {"unfiltered_result", ResultName(record.unfilteredCode)},
        {"unfiltered_faults", record.unfilteredFaults},
        {"filtered_result", ResultName(record.filteredCode)},
        {"filtered_faults", record.filteredFaults},
    };
    if (withStats) {
        const bool has = HasStats(stats);
        // Missing statistics become nulls rather than absent keys, so every object has the same
        // keys.
        object["samples"] = has ? nlohmann::json(stats->count) : nlohmann::json(nullptr);
        object["mean_dbu"] = has ? nlohmann::json(stats->mean) : nlohmann::json(nullptr);
        object["stddev_dbu"] =
            HasSpread(stats) ? nlohmann::json(stats->StdDev()) : nlohmann::json(nullptr);
    }
    return object;
}

std::vector<std::string> ResultSetCsvLines(const std::vector<ResultSetPage>& pages, bool withStats,
                                           const RecordStatsLookup& stats) {
    std::vector<std::string> lines{ResultsCsvHeader(withStats)};
    for (const ResultSetPage& read : pages) {
        for (std::size_t i = 0; i < read.page.records.size(); ++i) {
            const ResultRecord& record = read.page.records[i];
            // index is the list position and the item number is index + 1, so startIndex 20 with i
            // = 3 gives item 24.
            const int index = read.startIndex + static_cast<int>(i);
            const StatEntry* entry =
                withStats && stats ? stats(read.page.header, record, index) : nullptr;
            lines.push_back(
                ResultsCsvRow(static_cast<unsigned>(index + 1), record, withStats, entry));
        }
    }
    return lines;
}

std::string QaSummaryCsvHeader() { return "item,module_address,channel,branch,faults,tests"; }

std::vector<std::string> QaSummaryCsvLines(const std::vector<ResultSetPage>& pages,
                                           const ZavAddressLookup& lookup) {
    std::vector<std::string> lines{QaSummaryCsvHeader()};
    for (const ResultSetPage& read : pages) {
        for (std::size_t i = 0; i < read.page.records.size(); ++i) {
            const ResultRecord& record = read.page.records[i];
            // Without a lookup or without an assignment, the address cell stays empty.
            const auto address = lookup ? lookup(record.channel, record.branch) : std::nullopt;
            // Each row repeats the tests-ran count from its own page's header.
            lines.push_back(std::to_string(read.startIndex + i + 1) + ',' +
                            (address ? std::to_string(*address) : std::string()) + ',' +
                            std::to_string(record.channel) + ',' + std::to_string(record.branch) +
                            ',' + std::to_string(record.unfilteredFaults) + ',' +
                            std::to_string(read.page.header.testsRan));
        }
    }
    return lines;
}

std::string CsvText(const std::vector<std::string>& lines) {
    std::string text;
    // Every line, the last one included, ends in a bare LF.
    for (const std::string& line : lines) text += line + '\n';
    return text;
}
