// The reading of every result item over time, from every complete result set since start: a ring
// of points per item (channel and branch, as the report identifies a unit), so that memory stays
// bounded however long the console runs. Views read it through TrendSource.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/results/qa_report.h"
#include "core/results/results_export.h"

struct TrendKey {
    std::uint8_t channel = 0;
    std::uint8_t branch = 0;
    auto operator<=>(const TrendKey&) const = default;
};

// One result set's value for an item. A level without value (NO SET, UNKNWN) is NaN, so that
// the drawn line has a gap there rather than a fall to zero.
struct TrendPoint {
    double timeS = 0;  // seconds since 1970-01-01 UTC
    double readingDbu = 0;
    double setLevelDbu = 0;
    bool fault = false;  // the unfiltered result was a fault (FAULT- or FAULT+)
};

struct TrendItem {
    TrendKey key;
    std::optional<std::uint32_t> zavAddress;  // the newest one the assignment table gave
    std::size_t points = 0;
    bool faulted = false;  // one of its kept points is a fault
};

// "Chan 3 Branch 7" with " ZAV 1234" when the unit's address is known.
std::string TrendItemLabel(const TrendItem& item);

// The items a view draws before anyone picks: the faulty ones, or without any the first
// `fallback`, so that hundreds of items do not all land on one chart.
std::vector<TrendKey> DefaultTrendSelection(const std::vector<TrendItem>& items,
                                            std::size_t fallback);

class TrendSource {
public:
    virtual ~TrendSource() = default;
    // Every item with points, by channel then branch.
    virtual std::vector<TrendItem> Items() const = 0;
    // The item's kept points, oldest first; none for an unknown item.
    virtual std::vector<TrendPoint> Points(const TrendKey& key) const = 0;
    // Changes whenever points are added, so that a view redraws only then.
    virtual std::uint64_t Revision() const = 0;

protected:
    TrendSource() = default;
    TrendSource(const TrendSource&) = default;
    TrendSource& operator=(const TrendSource&) = default;
};

class TrendStore final : public TrendSource {
public:
    static constexpr std::size_t kDefaultCapacity = 10000;
    explicit TrendStore(std::size_t capacityPerItem = kDefaultCapacity);

    // One point per record of the set, all at timeS; `lookup` (may be empty) names the units.
    // Every set read counts, so that automatic updates draw each unit's reading over the
    // afternoon whether or not the Device ran a new test; a page read while the Device was still
    // testing adds nothing.
    void AddSet(double timeS, const std::vector<ResultSetPage>& pages,
                const ZavAddressLookup& lookup = {});
    void Add(const TrendKey& key, const TrendPoint& point);

    std::vector<TrendItem> Items() const override;
    std::vector<TrendPoint> Points(const TrendKey& key) const override;
    std::uint64_t Revision() const override { return revision_; }

private:
    // A fixed-capacity ring: the oldest point makes room for the newest.
    struct Ring {
        std::vector<TrendPoint> points;
        std::size_t next = 0;  // where the next point goes once the ring is full
        std::optional<std::uint32_t> zavAddress;
    };
    std::size_t capacity_;
    std::map<TrendKey, Ring> rings_;
    std::uint64_t revision_ = 0;
};

// The points of the given items as CSV: "time_utc,channel,branch,zav_address,reading_dbu,
// set_level_dbu,fault", item by item in the order given, each oldest first; time as
// 2026-12-13T07:10:58.250Z, levels with two decimals, an empty cell for no value, fault 0 or 1.
std::string TrendCsv(const TrendSource& source, const std::vector<TrendKey>& keys);
