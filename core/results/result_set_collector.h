// Keeps the pages of the result set being read and, once it is complete, the whole set: the
// export writes it, and observers (the trend store) see every complete set as it arrives. The
// windows feed it from their reply handlers; it knows nothing of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/results/results_export.h"

// Which report a set was read for: "Get Results" or an automatic update, or a QA cycle.
enum class ResultSetSource { Results, Qa };

struct CollectedResultSet {
    ResultSetSource source = ResultSetSource::Results;
    std::chrono::system_clock::time_point readAt;  // when its last page arrived
    std::vector<ResultSetPage> pages;
};

class ResultSetCollector {
public:
    using Observer = std::function<void(const CollectedResultSet&)>;

    // One page as read; start index 0 begins a new set, dropping pages of one never finished.
    void AddPage(std::uint16_t startIndex, const ResultsPage& page);
    // The pages added since the set began form a complete set: it replaces the last set and
    // every observer sees it. Without pages (none added since the last finish) nothing happens.
    void FinishSet(ResultSetSource source, std::chrono::system_clock::time_point readAt);

    const std::optional<CollectedResultSet>& LastSet() const { return last_; }
    void AddObserver(Observer observer) { observers_.push_back(std::move(observer)); }

private:
    std::vector<ResultSetPage> reading_;
    std::optional<CollectedResultSet> last_;
    std::vector<Observer> observers_;
};
