// The link state behind the status bar: sequences of sent, answered and unanswered requests and
// the text each leaves; and the log's health with its once-per-run warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/results/link_state.h"
#include "core/results/log_health.h"

namespace {

using std::chrono::milliseconds;

// h:m:s of the day with the steady clock in step (one second = 1000 ms), plus extra ms.
LinkInstant At(int h, int m, int s, int extraMs = 0) {
    // Both parts come from the same second: the steady time in milliseconds, used for round trips,
    // and the second of the day, used in the texts.
    const int second = h * 3600 + m * 60 + s;
    return {milliseconds(second * 1000LL + extraMs), second};
}

// One step fed to LinkState; a Reset carries no meaningful request or instant.
struct Event {
    enum Kind { Sent, Answered, Unanswered, Reset } kind;
    LinkRequest request;
    LinkInstant at;
};

Event Send(LinkRequest r, LinkInstant at) { return {Event::Sent, r, at}; }
Event Reply(LinkRequest r, LinkInstant at) { return {Event::Answered, r, at}; }
Event Miss(LinkRequest r, LinkInstant at) { return {Event::Unanswered, r, at}; }

constexpr LinkRequest kPing = LinkRequest::Ping;
constexpr LinkRequest kRead = LinkRequest::Results;

// Before any reply or miss the text is empty. While silent it names the send time that opened the
// current run of misses; otherwise it gives the last reply's time, a round trip only when that
// kind's send is still open, and the total misses. Each request kind keeps its own open send, and
// its reply closes it. In the midnight case the miss falls at second 2 of the next day, yet the
// silence still dates from 23:59:59.
TEST(LinkState, EventSequencesGiveTheirTexts) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::string text;
        bool silent;
    };
    const Case cases[] = {
        {"nothing settled yet", {Send(kRead, At(8, 0, 0))}, "", false},
        {"a reply gives its time and round trip",
         {Send(kRead, At(8, 0, 0)), Reply(kRead, At(8, 0, 0, 37))},
         "Last reply 08:00:00, round trip 37 ms, 0 missed",
         false},
        {"the first unanswered request dates the silence, not the time-out",
         {Send(kRead, At(9, 5, 7)), Miss(kRead, At(9, 5, 10))},
         "No reply from 10.1.2.3 since 09:05:07 (1 missed)",
         true},
        {"later misses count on but keep the first time",
         {Send(kRead, At(9, 5, 7)), Miss(kRead, At(9, 5, 10)), Send(kPing, At(9, 6, 0)),
          Miss(kPing, At(9, 6, 3)), Send(kRead, At(9, 6, 7)), Miss(kRead, At(9, 6, 13))},
         "No reply from 10.1.2.3 since 09:05:07 (3 missed)",
         true},
        {"a reply of any kind ends the silence; the total of misses stays",
         {Send(kRead, At(9, 5, 7)), Miss(kRead, At(9, 5, 10)), Send(kPing, At(9, 6, 0)),
          Reply(kPing, At(9, 6, 0, 120))},
         "Last reply 09:06:00, round trip 120 ms, 1 missed",
         false},
        {"a new run of failures starts its own time and count",
         {Send(kRead, At(9, 0, 0)), Miss(kRead, At(9, 0, 3)), Send(kRead, At(9, 1, 0)),
          Reply(kRead, At(9, 1, 0, 5)), Send(kRead, At(9, 2, 0)), Miss(kRead, At(9, 2, 6))},
         "No reply from 10.1.2.3 since 09:02:00 (1 missed)",
         true},
        {"kinds are timed apart: a ping's reply is not timed from a read",
         {Send(kRead, At(10, 0, 0)), Send(kPing, At(10, 0, 1)), Reply(kPing, At(10, 0, 1, 9)),
          Reply(kRead, At(10, 0, 2))},
         "Last reply 10:00:02, round trip 2000 ms, 0 missed",
         false},
        {"a reply whose request was not seen has no round trip",
         {Reply(kRead, At(11, 0, 0))},
         "Last reply 11:00:00, 0 missed",
         false},
        {"a second reply to a settled request does not reuse its send time",
         {Send(kRead, At(11, 0, 0)), Reply(kRead, At(11, 0, 0, 40)), Reply(kRead, At(11, 0, 9))},
         "Last reply 11:00:09, 0 missed",
         false},
        {"a miss whose request was not seen counts from when it was given up",
         {Miss(kRead, At(12, 30, 45))},
         "No reply from 10.1.2.3 since 12:30:45 (1 missed)",
         true},
        {"another Device forgets the silence and the misses",
         {Send(kRead, At(9, 0, 0)),
          Miss(kRead, At(9, 0, 3)),
          {Event::Reset, kRead, {}},
          Send(kPing, At(9, 1, 0)),
          Reply(kPing, At(9, 1, 0, 3))},
         "Last reply 09:01:00, round trip 3 ms, 0 missed",
         false},
        {"midnight and the last second of the day",
         {Send(kRead, At(23, 59, 59)), Miss(kRead, At(0, 0, 2))},
         "No reply from 10.1.2.3 since 23:59:59 (1 missed)",
         true},
    };
    // Each case starts from a fresh LinkState and replays its events in order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkState state;
        for (const Event& e : c.events) {
            switch (e.kind) {
                case Event::Sent: state.Sent(e.request, e.at); break;
                case Event::Answered: state.Answered(e.request, e.at); break;
                case Event::Unanswered: state.Unanswered(e.request, e.at); break;
                case Event::Reset: state.Reset(); break;
            }
        }
        // The address appears only in the silent text.
        EXPECT_EQ(state.Text("10.1.2.3"), c.text);
        EXPECT_EQ(state.Silent(), c.silent);
    }
}

// MissedInRow counts misses since the last reply of any kind, MissedTotal all misses since
// construction or Reset: four misses, a ping reply, then one more give 1 and 5.
TEST(LinkState, CountsMissesInTheRunAndInTotal) {
    LinkState state;
    for (int i = 0; i < 4; ++i) state.Unanswered(kRead, At(8, 0, i));
    EXPECT_EQ(state.MissedInRow(), 4);
    state.Answered(kPing, At(8, 1, 0));
    state.Unanswered(kRead, At(8, 2, 0));
    EXPECT_EQ(state.MissedInRow(), 1);
    EXPECT_EQ(state.MissedTotal(), 5);
}

// Seconds of the day become zero-padded hh:mm:ss; 86399 is the last second of a day.
TEST(LinkState, TimeOfDayTexts) {
    EXPECT_EQ(FormatTimeOfDay(0), "00:00:00");
    EXPECT_EQ(FormatTimeOfDay(9 * 3600 + 5 * 60 + 7), "09:05:07");
    EXPECT_EQ(FormatTimeOfDay(86399), "23:59:59");
}

// Failed returns true only for the first failure of a run, so the caller warns once. Written ends
// the run and adds one to BlocksWritten, while failures add nothing. Start resets the count and
// any failure, and Stop returns to "Not logging".
TEST(LogHealth, WarnsOncePerRunOfFailuresAndCountsOnlyWrittenBlocks) {
    LogHealth log;
    EXPECT_EQ(log.Text(), "Not logging");
    log.Start("results.txt");
    EXPECT_EQ(log.Text(), "Logging to results.txt");

    log.Written();
    // The argument is the second of the day, shown in the text as 08:00:00.
    EXPECT_TRUE(log.Failed(8 * 3600));  // the run begins: warn
    EXPECT_FALSE(log.Failed(8 * 3600 + 60));
    EXPECT_FALSE(log.Failed(8 * 3600 + 120));
    EXPECT_EQ(log.Text(), "Log write failed since 08:00:00");
    EXPECT_EQ(log.BlocksWritten(), 1);

    log.Written();  // the run ends
    EXPECT_FALSE(log.Failing());
    EXPECT_EQ(log.Text(), "Logging to results.txt");
    EXPECT_TRUE(log.Failed(9 * 3600 + 1));  // the next failure warns again
    EXPECT_EQ(log.Text(), "Log write failed since 09:00:01");
    EXPECT_EQ(log.BlocksWritten(), 2);

    log.Start("other.txt");  // a new file starts clean
    EXPECT_EQ(log.Text(), "Logging to other.txt");
    EXPECT_EQ(log.BlocksWritten(), 0);
    EXPECT_TRUE(log.Failed(10 * 3600));

    log.Stop();
    EXPECT_EQ(log.Text(), "Not logging");
    EXPECT_FALSE(log.Failing());
}

}  // namespace
