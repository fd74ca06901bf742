// The results session's and the QA run's rules on their own, without a window: the timer's
// ticks, the watchdog, the end of a timed request, the log mode, retries and run numbers.
#include <gtest/gtest.h>

#include <vector>

#include "results/qa_run.h"
#include "results/results_session.h"

namespace {

// Keeps every countdown and missed count the session sends to its view, in call order, so a test
// can check what would have been shown without a window.
class RecordingView final : public ResultsSessionView {
public:
    void ShowCountdown(int seconds) override { countdowns.push_back(seconds); }
    void ShowMissedCount(int count) override { missed.push_back(count); }
    std::vector<int> countdowns;
    std::vector<int> missed;
};

using Action = ResultsSession::TickAction;

// SetCountdown(1) and one tick: the tick brings the countdown to 0 and asks for a request there,
// which is why the first value shown is 0 and not 1.
TEST(ResultsSessionTick, RequestsAtZeroThenWaitsForTheWatchdog) {
    RecordingView view;
    ResultsSession session(view);
    session.SetCountdown(1);
    EXPECT_EQ(session.Tick(), Action::Request);
    EXPECT_TRUE(session.Pending());
    // Outstanding: the countdown keeps falling until it passes the watchdog's limit.
    for (int n = -1; n >= kWatchdogLimit; --n) EXPECT_EQ(session.Tick(), Action::None) << n;
    // The tick after the loop takes the countdown to kWatchdogLimit - 1, shows that value, then
    // gives up and sets the countdown back to 0.
    EXPECT_EQ(session.Tick(), Action::GiveUp);
    EXPECT_EQ(session.Countdown(), 0);
    EXPECT_TRUE(session.Pending()) << "the window ends the request it gave up on";
    EXPECT_EQ(view.countdowns.front(), 0);
    EXPECT_EQ(view.countdowns.back(), kWatchdogLimit - 1) << "each tick shows its countdown";
}

TEST(ResultsSessionTick, CountdownBelowZeroStillRequests) {
    // A reply later than a short period leaves the countdown below 0; updates must go on.
    RecordingView view;
    ResultsSession session(view);
    session.SetCountdown(-3);
    // Starting at -3, the tick never passes through 0 exactly, yet it still asks for a request.
    EXPECT_EQ(session.Tick(), Action::Request);
}

// Worked case: with a period of 20, a reply that arrives when the countdown is -2 sets it to 20 +
// (-2) = 18, so the lateness is taken off the next wait. A Device still testing sets it to
// kTestActiveRetrySeconds instead. With nothing outstanding, the countdown stays as it was.
TEST(ResultsSessionFinish, NextCountdownKeepsOnePeriodOrAsksAgainSoon) {
    const struct {
        const char* name;
        bool pending;
        bool deviceTesting;
        int countdownBefore;
        int countdownAfter;
    } cases[] = {
        {"reply two ticks after the request", true, false, -2, 18},
        {"Device still testing", true, true, -2, kTestActiveRetrySeconds},
        {"nothing outstanding", false, false, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingView view;
        ResultsSession session(view);
        session.SetUpdatePeriod(20);
        session.SetCountdown(c.countdownBefore);
        session.SetPending(c.pending);
        session.FinishTimedRequest(c.deviceTesting);
        EXPECT_EQ(session.Countdown(), c.countdownAfter);
        EXPECT_FALSE(session.Pending());
        // The view is told a new countdown only when a request was actually outstanding.
        EXPECT_EQ(view.countdowns.empty(), !c.pending);
    }
}

// Off logs no set, even one with faults. All logs a set with no faults. FaultsOnly logs a set only
// when it has at least one fault.
TEST(ResultsSessionLog, ModeDecidesWhichSetsAreLogged) {
    RecordingView view;
    ResultsSession session(view);
    using Mode = ResultsSession::LogMode;
    const struct {
        Mode mode;
        int faults;
        bool logged;
    } cases[] = {
        {Mode::Off, 0, false},        {Mode::Off, 2, false},       {Mode::All, 0, true},
        {Mode::FaultsOnly, 0, false}, {Mode::FaultsOnly, 1, true},
    };
    for (const auto& c : cases) {
        session.SetLogMode(c.mode);
        EXPECT_EQ(session.ModeLogs(c.faults), c.logged)
            << static_cast<int>(c.mode) << " with " << c.faults << " faults";
    }
    // The mode alone never turns logging on; only a log file name makes Logging() true.
    EXPECT_FALSE(session.Logging());
    session.SetLogFileName("results.txt");
    EXPECT_TRUE(session.Logging());
}

TEST(ResultsSessionSet, NewSetStartsAtRecordZeroWithNoFaults) {
    RecordingView view;
    ResultsSession session(view);
    session.BeginResultSet(0, 0);
    session.SetStartIndex(40);
    session.AddSetFaults(2);
    // Beginning a set clears the faults and start index left by the previous set. Channel 3 and
    // branch 1 lengthen the filter to six bytes, the same shape as the window's filtered request.
    session.BeginResultSet(3, 1);
    EXPECT_EQ(session.SetFaults(), 0);
    EXPECT_EQ(session.StartIndex(), 0);
    EXPECT_EQ(session.Filter().size(), 6u) << "one channel and branch ride along";
}

TEST(ResultsSessionMissed, CountsAndResetsAndShowsEachChange) {
    RecordingView view;
    ResultsSession session(view);
    session.CountMissed(false);
    session.CountMissed(false);
    session.CountMissed(true);
    EXPECT_EQ(session.MissedCount(), 0);
    // Each false call adds one and each true call resets to 0; every call shows the new count, so
    // the view sees 1, 2, 0.
    EXPECT_EQ(view.missed, (std::vector<int>{1, 2, 0}));
}

// After kQaMaxRetries successes, a refused retry leaves the count at the limit; only Start clears
// it.
TEST(QaRunRules, RetriesUpToTheLimitThenRefuses) {
    QaRun run;
    for (int i = 0; i < kQaMaxRetries; ++i) EXPECT_TRUE(run.TakeRetry()) << i;
    EXPECT_FALSE(run.TakeRetry());
    EXPECT_EQ(run.RetryCount(), kQaMaxRetries);
    run.Start();
    EXPECT_EQ(run.RetryCount(), 0) << "a new run starts with no retries";
}

// Start hands out a run number. A reply is accepted only if it carries the current number, so
// Stop, or a later Start with a different number, shuts out replies to the earlier run.
TEST(QaRunRules, OnlyTheCurrentRunsRepliesCount) {
    QaRun run;
    const std::uint32_t first = run.Start();
    EXPECT_TRUE(run.IsCurrent(first));
    run.Stop();
    EXPECT_FALSE(run.IsCurrent(first)) << "a stopped run takes no replies";
    const std::uint32_t second = run.Start();
    EXPECT_NE(second, first);
    EXPECT_FALSE(run.IsCurrent(first));
    EXPECT_TRUE(run.IsCurrent(second));
}

// True starts a new set's count and false adds to it: 2, then 2 + 1 = 3; true with 1 gives 1, not
// 4. The run counts as finished at kDefaultQaCycles and not one cycle before.
TEST(QaRunRules, ModuleFaultsCountOverTheSetsPages) {
    QaRun run;
    run.AddModuleFaults(2, true);
    run.AddModuleFaults(1, false);
    EXPECT_EQ(run.ModuleFaults(), 3);
    run.AddModuleFaults(1, true);  // the next set's first page
    EXPECT_EQ(run.ModuleFaults(), 1);
    EXPECT_FALSE(run.Finished(kDefaultQaCycles - 1));
    EXPECT_TRUE(run.Finished(kDefaultQaCycles));
}

}  // namespace
