/*
 * Gathers the pages of the result set being read and, when the set is finished, keeps it as the
 * last set and hands it to every observer.
 */
#include "core/results/result_set_collector.h"

void ResultSetCollector::AddPage(std::uint16_t startIndex, const ResultsPage& page) {
    if (startIndex == 0) reading_.clear();
    reading_.push_back(ResultSetPage{startIndex, page});
}

void ResultSetCollector::FinishSet(ResultSetSource source,
                                   std::chrono::system_clock::time_point readAt) {
    if (reading_.empty()) return;
    // reading_ is cleared after the move so that the next set always starts from no pages.
    last_ = CollectedResultSet{source, readAt, std::move(reading_)};
    reading_.clear();
    for (const Observer& observer : observers_) observer(*last_);
}
