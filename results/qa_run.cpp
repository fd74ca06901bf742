/*
 * Implements QaRun's counting: Start renumbers and resets a run, TakeRetry stops at kQaMaxRetries,
 * and AddModuleFaults sums the pages of a set.
 */
#include "results/qa_run.h"

std::uint32_t QaRun::Start() {
    active_ = true;
    retries_ = 0;
    cycle_ = 1;
    return ++runNumber_;
}

bool QaRun::TakeRetry() {
    if (retries_ >= kQaMaxRetries) return false;
    ++retries_;
    return true;
}

void QaRun::AddModuleFaults(int modules, bool firstPage) {
    if (firstPage) moduleFaults_ = 0;
    moduleFaults_ += modules;
}
