/*
 * Keeps a bounded history of each channel/branch item. AddSet turns the records of every finished
 * result page into points, and Add writes each point into that item's ring and bumps a revision
 * counter. Items and Points read the rings back, oldest point first, for views. TrendCsv, the
 * labels and the default selection use only the TrendSource interface, so they work on any source.
 */
#include "core/trend/trend_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "core/results/results_report.h"

namespace {

double LevelOrGap(std::int16_t raw) {
    // kNoLevel becomes NaN, which gives a gap in a chart and an empty cell in the CSV.
    return raw == kNoLevel ? std::numeric_limits<double>::quiet_NaN() : LevelDbu(raw);
}

std::string LevelCell(double dbu) {
    if (std::isnan(dbu)) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", dbu);
    return text;
}

std::string UtcText(double timeS) {
    const double whole = std::floor(timeS);
    // Milliseconds are rounded to the nearest one, so a fraction of .9996 gives 1000. That case is
    // carried into the next whole second so the text never shows ".1000".
    auto millis = static_cast<int>(std::lround((timeS - whole) * 1000.0));
    auto seconds = static_cast<std::time_t>(whole);
    if (millis == 1000) {
        millis = 0;
        ++seconds;
    }
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

}  // namespace

std::string TrendItemLabel(const TrendItem& item) {
    std::string label =
        "Chan " + std::to_string(item.key.channel) + " Branch " + std::to_string(item.key.branch);
    if (item.zavAddress) label += " ZAV " + std::to_string(*item.zavAddress);
    return label;
}

std::vector<TrendKey> DefaultTrendSelection(const std::vector<TrendItem>& items,
                                            std::size_t fallback) {
    std::vector<TrendKey> keys;
    for (const TrendItem& item : items)
        if (item.faulted) keys.push_back(item.key);
    // Items with a fault win outright; the fallback is used only when none has one, and a fallback
    // of 0 then gives an empty selection.
    if (!keys.empty()) return keys;
    for (std::size_t i = 0; i < items.size() && i < fallback; ++i) keys.push_back(items[i].key);
    return keys;
}

TrendStore::TrendStore(std::size_t capacityPerItem)
    : capacity_(std::max<std::size_t>(1, capacityPerItem)) {}

void TrendStore::AddSet(double timeS, const std::vector<ResultSetPage>& pages,
                        const ZavAddressLookup& lookup) {
    for (const ResultSetPage& read : pages) {
        const ResultsHeader& header = read.page.header;
        // While the Device tests, the page repeats the last test's results half overwritten.
        if (header.TestActive()) continue;
        for (const ResultRecord& record : read.page.records) {
            const TrendKey key{record.channel, record.branch};
            // Every point of a set shares timeS; its fault flag comes from the unfiltered code,
            // not the filtered one.
            Add(key, TrendPoint{timeS, LevelOrGap(record.reading), LevelOrGap(record.setLevel),
                                IsFaultCode(record.unfilteredCode)});
            // Add has already made the ring. A found address replaces the earlier one, while a
            // failed or missing lookup keeps it.
            Ring& ring = rings_[key];
            if (lookup) {
                if (const auto address = lookup(record.channel, record.branch))
                    ring.zavAddress = address;
            }
        }
    }
}

void TrendStore::Add(const TrendKey& key, const TrendPoint& point) {
    Ring& ring = rings_[key];
    // Until the ring is full, points are appended and next stays 0. After that, next marks the
    // oldest point, which is overwritten. Example with capacity 3: a, b, c, then d overwrites
    // index 0 and next becomes 1.
    if (ring.points.size() < capacity_) {
        ring.points.push_back(point);
    } else {
        ring.points[ring.next] = point;
        ring.next = (ring.next + 1) % capacity_;
    }
    // The revision counts points, not sets.
    ++revision_;
}

std::vector<TrendItem> TrendStore::Items() const {
    std::vector<TrendItem> items;
    items.reserve(rings_.size());
    for (const auto& [key, ring] : rings_) {
        // Only kept points are scanned, so an item loses its faulted mark once its last fault
        // point has been overwritten.
        const bool faulted = std::any_of(ring.points.begin(), ring.points.end(),
                                         [](const TrendPoint& p) { return p.fault; });
        items.push_back(TrendItem{key, ring.zavAddress, ring.points.size(), faulted});
    }
    return items;
}

std::vector<TrendPoint> TrendStore::Points(const TrendKey& key) const {
    const auto found = rings_.find(key);
    if (found == rings_.end()) return {};
    const Ring& ring = found->second;
    std::vector<TrendPoint> points;
    points.reserve(ring.points.size());
    // From next to the end lie the oldest points, then the rest. In the capacity-3 example, [b, c]
    // and then [d]. While the ring is not yet full, next is 0 and the order is simply as stored.
    const auto oldest = ring.points.begin() + static_cast<std::ptrdiff_t>(ring.next);
    points.insert(points.end(), oldest, ring.points.end());
    points.insert(points.end(), ring.points.begin(), oldest);
    return points;
}

std::string TrendCsv(const TrendSource& source, const std::vector<TrendKey>& keys) {
    // Addresses are gathered once rather than per key. A key the source does not know gets no
    // address from operator[], and Points gives it no rows.
    std::map<TrendKey, std::optional<std::uint32_t>> addresses;
    for (const TrendItem& item : source.Items()) addresses[item.key] = item.zavAddress;
    std::string text = "time_utc,channel,branch,zav_address,reading_dbu,set_level_dbu,fault\n";
    for (const TrendKey& key : keys) {
        const auto address = addresses[key];
        // The channel, branch and address cells are built once per item and reused for each of its
        // points.
        const std::string item = std::to_string(key.channel) + ',' + std::to_string(key.branch) +
                                 ',' + (address ? std::to_string(*address) : std::string());
        for (const TrendPoint& point : source.Points(key))
            text += UtcText(point.timeS) + ',' + item + ',' + LevelCell(point.readingDbu) + ',' +
                    LevelCell(point.setLevelDbu) + ',' + (point.fault ? "1" : "0") + '\n';
    }
    return text;
}
