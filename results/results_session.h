// The main window's results state and its rules: the result set being read (filter, start index,
// transaction, faults), statistics, the log file and mode, and the automatic updates (period,
// countdown, the one outstanding timer-driven request, its watchdog and the missed count).
// The window owns one and shows what it reports through ResultsSessionView.
#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "core/results/result_stats.h"
#include "results/timings.h"

class ResultsSessionView {
public:
    virtual ~ResultsSessionView() = default;
    // The countdown to the next results request; below 0 without the seconds.
    virtual void ShowCountdown(int seconds) = 0;
    virtual void ShowMissedCount(int count) = 0;

protected:
    ResultsSessionView() = default;
    ResultsSessionView(const ResultsSessionView&) = default;
    ResultsSessionView& operator=(const ResultsSessionView&) = default;
};

class ResultsSession {
public:
    explicit ResultsSession(ResultsSessionView& view) : view_(view) {}

    // ---- the result set being read ----
    // A new set from record 0 with the channel and branch filter of the combo boxes; its
    // fault count starts again.
    void BeginResultSet(int channelIndex, int branchIndex);
    std::span<const std::uint8_t> Filter() const;
    std::uint16_t StartIndex() const;
    void SetStartIndex(std::uint16_t index);
    // The transaction of the newest read-results request, 0 when it did not go out.
    std::uint16_t LastTransaction() const { return lastTransaction_; }
    void SetLastTransaction(std::uint16_t transaction) { lastTransaction_ = transaction; }
    // Faults (unfiltered code 3 and up) over every page of the set, so that "Log Faults Only"
    // sees a fault on any page, not only on the last.
    int SetFaults() const { return setFaults_; }
    void AddSetFaults(int faults) { setFaults_ += faults; }

    ResultStatistics& Stats() { return stats_; }
    const ResultStatistics& Stats() const { return stats_; }

    // ---- the result log ----
    enum class LogMode { Off, All, FaultsOnly };
    const QString& LogFileName() const { return logFileName_; }
    void SetLogFileName(const QString& path) { logFileName_ = path; }
    bool Logging() const { return !logFileName_.isEmpty(); }
    void SetLogMode(LogMode mode) { logMode_ = mode; }
    LogMode Mode() const { return logMode_; }
    // Whether a finished set with `faults` goes into the log under the mode (the file aside).
    bool ModeLogs(int faults) const;

    // ---- automatic updates ----
    int UpdatePeriod() const { return updatePeriod_; }
    void SetUpdatePeriod(int seconds) { updatePeriod_ = seconds; }
    int Countdown() const { return countdown_; }
    void SetCountdown(int seconds) { countdown_ = seconds; }
    // Sets the countdown and shows it.
    void ShowCountdownOf(int seconds);
    // A timer-driven (or QA run's) read-results request is out and awaited.
    bool Pending() const { return pending_; }
    void SetPending(bool pending) { pending_ = pending; }
    int MissedCount() const { return missed_; }
    void CountMissed(bool reset);

    enum class TickAction {
        None,
        Request,  // time for the next request: Pending is set, send it
        GiveUp,   // the outstanding request is overdue: fail it (countdown back at 0)
    };
    // One tick of the update timer: the countdown falls and is shown.
    TickAction Tick();
    // End of a timer-driven request (reply, failure or none sent): the next countdown, and
    // Pending cleared. Does nothing unless Pending is set.
    void FinishTimedRequest(bool deviceTestActive);

private:
    ResultsSessionView& view_;
    std::uint8_t filter_[6] = {};  // word 0, start index, channel, branch
    int filterLength_ = 4;
    std::uint16_t lastTransaction_ = 0;
    int setFaults_ = 0;
    ResultStatistics stats_;
    QString logFileName_;
    LogMode logMode_ = LogMode::Off;
    int updatePeriod_ = kDefaultUpdatePeriodSeconds;
    int countdown_ = 0;
    bool pending_ = false;
    int missed_ = 0;
};
