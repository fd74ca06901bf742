/*
 * Tracks the result log's state for the status text. Start and Stop reset everything, Written ends
 * a failure run and counts a block, and Failed returns true only at the first failure of a run.
 */
#include "core/results/log_health.h"

#include <utility>

#include "core/results/link_state.h"

void LogHealth::Start(std::string fileName) {
    *this = LogHealth();
    fileName_ = std::move(fileName);
    logging_ = true;
}

void LogHealth::Stop() { *this = LogHealth(); }

void LogHealth::Written() {
    failing_ = false;
    ++blocksWritten_;
}

bool LogHealth::Failed(int secondOfDay) {
    // Later failures in the same run return false and keep the time of the first.
    if (failing_) return false;
    failing_ = true;
    failingSince_ = secondOfDay;
    return true;
}

std::string LogHealth::Text() const {
    if (!logging_) return "Not logging";
    if (failing_) return "Log write failed since " + FormatTimeOfDay(failingSince_);
    return "Logging to " + fileName_;
}
