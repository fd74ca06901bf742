// The state of a QA run and its counting rules: whether one is active, its number (each start
// numbers its run, so that a late reply of a stopped run is told from the current run's), the
// number of tests it runs, the retries of unanswered requests, and the module fault tally of
// the result set being read. Plain C++; the window drives the run and shows it.
#pragma once

#include <cstdint>

#include "results/timings.h"

class QaRun {
public:
    bool Active() const { return active_; }
    // Starts a new run: active, numbered afresh, no retries yet (a run ended by failed retries
    // left the count at its limit). Returns the run's number.
    std::uint32_t Start();
    void Stop() { active_ = false; }
    // Marks a run active without numbering a new one; for driving replies by hand.
    void SetActive(bool active) { active_ = active; }
    std::uint32_t RunNumber() const { return runNumber_; }
    // A reply of run `run` belongs to the current run.
    bool IsCurrent(std::uint32_t run) const { return active_ && run == runNumber_; }

    // The number of tests the Device runs before the run ends.
    int Cycles() const { return cycles_; }
    void SetCycles(int cycles) { cycles_ = cycles; }
    bool Finished(int testsRan) const { return testsRan >= cycles_; }
    // The cycle under way, counted as the Device counts its tests: 1 at the start (its results
    // were just reset), then one more than the tests it reported run.
    int Cycle() const { return cycle_; }
    void SetTestsRan(int testsRan) { cycle_ = testsRan + 1; }

    int RetryCount() const { return retries_; }
    void ResetRetries() { retries_ = 0; }
    // One more retry of an unanswered request, false when the limit is reached.
    bool TakeRetry();

    // Modules with a non-zero fault count over every page of the set being read, so that the
    // summary counts the whole final set and not only its last page.
    int ModuleFaults() const { return moduleFaults_; }
    void AddModuleFaults(int modules, bool firstPage);

private:
    bool active_ = false;
    std::uint32_t runNumber_ = 0;
    int cycles_ = kDefaultQaCycles;
    int cycle_ = 1;
    int retries_ = 0;
    int moduleFaults_ = 0;
};
