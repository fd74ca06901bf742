// Automatic updates driven tick by tick: request pacing, the watchdog, the countdown label, the
// update period field and the debug group.
#include <QGroupBox>
#include <QPalette>
#include <string>

#include "results/timings.h"
#include "tests/results/results_window.h"

namespace {

class AutoUpdate : public ResultsWindowTest {
protected:
    // The click handler is called directly after checking the box.
    void TurnOn() {
        window->cbxAutoUpdate->setChecked(true);
        window->cbxAutoUpdateClick();
    }
    // Builds a results answer with one OK record. The serial word argument selects the header, and
    // 0x8003 gives one the session treats as a test still running.
    std::vector<std::uint8_t> Answer(std::uint16_t serialWord = 1) {
        return ResultsPayload(HeaderFor(serialWord, 1, 1), {OkRecord(-1280)});
    }
    // Counts the results reads (code 0x0C0A) sent so far.
    std::size_t Reads() const { return Sent(0x0C0A); }
};

// Turning on sends nothing until the first tick. A reply two ticks later leaves the countdown at
// 58, not 60, so the period runs from request to request: 2 + 57 + 1 = 60 ticks.
TEST_F(AutoUpdate, FirstRequestOneTickAfterTickingThenOnePeriodFromRequestToRequest) {
    TurnOn();
    EXPECT_TRUE(window->tmrUpdate->isActive());
    EXPECT_FALSE(window->btnStartQAT->isEnabled());
    EXPECT_EQ(window->lblQATest->text(), "Updating Scheduled Test Results in 1 sec");
    EXPECT_FALSE(window->lblQATest->isHidden());
    EXPECT_EQ(window->lblQATest->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(Reads(), 0u);

    Tick();
    ASSERT_EQ(Reads(), 1u);
    EXPECT_TRUE(window->Session().Pending());
    EXPECT_EQ(window->lblDebugPending->text(), "T");
    EXPECT_EQ(window->lblDebugTmrActive->text(), "Y");
    Tick(2);  // the reply takes two seconds
    Reply(Answer());
    EXPECT_FALSE(window->Session().Pending());
    EXPECT_EQ(window->Session().Countdown(), 58);
    EXPECT_EQ(window->lblQATest->text(), "Updating Scheduled Test Results in 58 sec");
    Tick(kDefaultUpdatePeriodSeconds - 3);
    EXPECT_EQ(Reads(), 1u);
    Tick();  // one period (60 ticks) after the first request
    EXPECT_EQ(Reads(), 2u);
    EXPECT_TRUE(messages.Shown().empty());

    // Turning off stops the timer, hides the label and enables the start button again.
    window->cbxAutoUpdate->setChecked(false);
    window->cbxAutoUpdateClick();
    EXPECT_FALSE(window->tmrUpdate->isActive());
    EXPECT_TRUE(window->lblQATest->isHidden());
    EXPECT_TRUE(window->btnStartQAT->isEnabled());
    EXPECT_EQ(window->lblDebugTmrActive->text(), "N");
}

// A reply that comes later than the period (or a period below 1) leaves the countdown at or
// below 0: the next tick must still ask again instead of counting down for ever.
TEST_F(AutoUpdate, ReplyLaterThanAShortPeriodStillLeadsToTheNextRequest) {
    // With period 2 and a reply after 3 ticks, the countdown is already -1 when the reply comes.
    // The single tick after it must still send.
    const struct {
        const char* period;
        int replyAfterTicks;
    } cases[] = {{"2", 3}, {"1", 4}, {"0", 1}, {"-5", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        // The field refuses periods below 1; the session must still cope with them.
        window->Session().SetUpdatePeriod(std::stoi(c.period));
        TurnOn();
        const std::size_t before = Reads();
        Tick();
        ASSERT_EQ(Reads(), before + 1);
        Tick(c.replyAfterTicks);
        Reply(Answer());
        EXPECT_FALSE(window->Session().Pending());
        Tick();
        EXPECT_EQ(Reads(), before + 2);
        // The second request is answered so that nothing stays pending into the next case.
        Reply(Answer());
        window->cbxAutoUpdate->setChecked(false);
        window->cbxAutoUpdateClick();
    }
}

// The retry countdown replaces the period: kTestActiveRetrySeconds - 1 ticks send nothing and the
// next one sends. A normal answer straight afterwards restores the full period.
TEST_F(AutoUpdate, DeviceStillTestingIsAskedAgainEveryFiveSeconds) {
    TurnOn();
    Tick();
    Reply(Answer(0x8003));
    EXPECT_EQ(window->Session().Countdown(), kTestActiveRetrySeconds);
    Tick(kTestActiveRetrySeconds - 1);
    EXPECT_EQ(Reads(), 1u);
    Tick();
    ASSERT_EQ(Reads(), 2u);
    Reply(Answer(3));
    EXPECT_EQ(window->Session().Countdown(), kDefaultUpdatePeriodSeconds);
}

// The watchdog lets the count reach its limit and fails the request on the following tick. It
// counts one miss, restores the period and enables the results button, and shows no message. The
// transport's later time-out and thirty more ticks add nothing.
TEST_F(AutoUpdate, WatchdogFailsAnUnansweredRequestOnceAndSilently) {
    TurnOn();
    Tick();
    ASSERT_EQ(Reads(), 1u);
    Tick(-kWatchdogLimit);  // countdown -5: no answer yet, not even the transport's time-out
    EXPECT_TRUE(window->Session().Pending());
    EXPECT_EQ(window->Session().MissedCount(), 0);
    Tick();  // -6
    EXPECT_FALSE(window->Session().Pending());
    EXPECT_EQ(window->Session().MissedCount(), 1);
    EXPECT_EQ(window->lblMissed->text(), "1");
    EXPECT_EQ(window->Session().Countdown(), kDefaultUpdatePeriodSeconds);
    EXPECT_TRUE(window->btnTestResults->isEnabled());
    EXPECT_TRUE(messages.Shown().empty());
    // The transport's time-out coming afterwards finds nothing waiting.
    NoReply(0);
    EXPECT_TRUE(messages.Shown().empty());
    Tick(30);
    EXPECT_EQ(window->Session().MissedCount(), 1);
}

// Reply flag 0x80 makes the session request the next page at once, so Reads is 2. The page request
// is failed by the watchdog one tick sooner than in the single-page test.
TEST_F(AutoUpdate, WatchdogGivesUpOnTheOutstandingPageOfATimedResultSet) {
    TurnOn();
    Tick();
    Reply(Answer(), 0x80);  // more records follow
    ASSERT_EQ(Reads(), 2u);
    Tick(-kWatchdogLimit + 1);  // the second page is not answered: failed at -6
    EXPECT_FALSE(window->Session().Pending());
    EXPECT_EQ(window->Session().MissedCount(), 1);
    EXPECT_TRUE(window->btnTestResults->isEnabled());
    NoReply(1);  // the transport's time-out for that page comes too late
    EXPECT_TRUE(messages.Shown().empty());
    Tick(30);
    EXPECT_EQ(window->Session().MissedCount(), 1);
}

// A time-out resets the countdown to the period. A failing status 4 on the next timed request also
// ends it. Neither failure produces a message.
TEST_F(AutoUpdate, FailuresOfTimerRequestsAreNotShown) {
    TurnOn();
    Tick();
    NoReply();
    EXPECT_EQ(window->Session().Countdown(), kDefaultUpdatePeriodSeconds);
    Tick(60);
    ReplyStatus(4);
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_FALSE(window->Session().Pending());
}

// Both ways of blocking the send leave nothing pending and restart the countdown at the full
// period of 20, without counting a miss. The next read comes on the twentieth tick.
TEST_F(AutoUpdate, RequestThatCouldNotBeSentIsRetriedNextPeriod) {
    struct Case {
        const char* name;
        void (*block)(ResultsWindowTest&, bool on);
    };
    const Case cases[] = {
        {"transport refuses", [](ResultsWindowTest& t, bool on) { t.link.SetSendsFail(on); }},
        {"ping awaits its reply",
         [](ResultsWindowTest& t, bool on) { t.window->btnPing->setEnabled(!on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.Clear();
        window->Session().SetUpdatePeriod(20);
        TurnOn();
        // The block is applied before the first tick, so the first timed request cannot go out.
        c.block(*this, true);
        Tick();
        EXPECT_FALSE(window->Session().Pending());
        EXPECT_EQ(window->Session().Countdown(), 20);
        c.block(*this, false);
        Tick(19);
        EXPECT_EQ(Reads(), 0u);
        EXPECT_EQ(window->Session().MissedCount(), 0);
        Tick();
        EXPECT_EQ(Reads(), 1u);
        Reply(Answer());
        window->cbxAutoUpdate->setChecked(false);
        window->cbxAutoUpdateClick();
    }
}

// A QA run shows its own text in blue. A negative countdown drops the seconds from the text, and
// StopQATest hides the label.
TEST_F(AutoUpdate, QaRunShowsItsOwnCountdownInBlue) {
    window->Qa().SetActive(true);
    window->tmrUpdate->start();
    window->ShowCountdown(42);
    EXPECT_EQ(window->lblQATest->text(), "Updating QA Test Results in 42 sec");
    EXPECT_EQ(window->lblQATest->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_FALSE(window->lblQATest->isHidden());
    window->ShowCountdown(-1);
    EXPECT_EQ(window->lblQATest->text(), "Updating QA Test Results");
    window->StopQATest();
    EXPECT_TRUE(window->lblQATest->isHidden());
}

// Only a modified field is committed. Non-numbers and values outside 1 to 86400 keep the old
// period and raise a warning naming the text. "007" is stored and shown as 7. An unmodified "45"
// leaves the period at 86400 while the field still shows 45, and every case clears the modified
// flag.
TEST_F(AutoUpdate, PeriodFieldCommitsOnlyEditedIntegersInRange) {
    struct Case {
        const char* text;
        bool edited;
        int period;
        const char* shown;
        const char* refusal;  // the warning, or nullptr when the field took the text
    };
    const Case cases[] = {
        {"30", true, 30, "30", nullptr},
        {"abc", true, 30, "30",
         "Update period \"abc\" is not a whole number: enter 1 to 86400 seconds; below 1 second "
         "no update would ever be sent, and 86400 seconds are a day. Update period stays 30."},
        {"", true, 30, "30",
         "Update period \"\" is not a whole number: enter 1 to 86400 seconds; below 1 second no "
         "update would ever be sent, and 86400 seconds are a day. Update period stays 30."},
        {"007", true, 7, "7", nullptr},
        {"-3", true, 7, "7",
         "Update period \"-3\" is out of range: enter 1 to 86400 seconds; below 1 second no "
         "update would ever be sent, and 86400 seconds are a day. Update period stays 7."},
        {"0", true, 7, "7",
         "Update period \"0\" is out of range: enter 1 to 86400 seconds; below 1 second no "
         "update would ever be sent, and 86400 seconds are a day. Update period stays 7."},
        {"86401", true, 7, "7",
         "Update period \"86401\" is out of range: enter 1 to 86400 seconds; below 1 second no "
         "update would ever be sent, and 86400 seconds are a day. Update period stays 7."},
        {"1", true, 1, "1", nullptr},
        {"86400", true, 86400, "86400", nullptr},
        {"45", false, 86400, "45", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        messages.Clear();
        window->edUpdatePeriod->setText(c.text);
        window->edUpdatePeriod->setModified(c.edited);
        window->edUpdatePeriodExit();
        EXPECT_EQ(window->Session().UpdatePeriod(), c.period);
        EXPECT_EQ(window->edUpdatePeriod->text(), c.shown);
        EXPECT_FALSE(window->edUpdatePeriod->isModified());
        if (c.refusal == nullptr) {
            EXPECT_TRUE(messages.Shown().empty());
        } else {
            ASSERT_EQ(messages.Shown().size(), 1u);
            ExpectMessage(messages.Shown()[0], MessageKind::Warning, c.refusal, 100, 50);
        }
    }
    window->edUpdatePeriod->setText("12");
    window->edUpdatePeriod->setModified(true);
    // An ordinary key commits nothing and returns false. Return commits the edited 12 and returns
    // true.
    EXPECT_FALSE(window->edUpdatePeriodKeyPress(Qt::Key_1));
    EXPECT_EQ(window->Session().UpdatePeriod(), 86400);
    EXPECT_TRUE(window->edUpdatePeriodKeyPress(Qt::Key_Return));
    EXPECT_EQ(window->Session().UpdatePeriod(), 12);
}

TEST_F(AutoUpdate, StartupDefaultsTakeEffect) {
    EXPECT_EQ(window->Session().UpdatePeriod(), kDefaultUpdatePeriodSeconds);
    EXPECT_EQ(window->Qa().Cycles(), kDefaultQaCycles);
    EXPECT_EQ(window->edNumTests->text(), "60");
    // A non-number committed with Enter keeps the default cycle count and puts "60" back in the
    // field.
    window->edNumTests->setText("x");
    window->edNumTests->setModified(true);
    EXPECT_TRUE(window->edNumTestsKeyPress(Qt::Key_Enter));
    EXPECT_EQ(window->Qa().Cycles(), kDefaultQaCycles);
    EXPECT_EQ(window->edNumTests->text(), "60");
}

TEST_F(AutoUpdate, DebugGroupShiftClickToggleCtrlClickResets) {
    // Two misses are counted so that a reset is visible.
    window->Session().CountMissed(false);
    window->Session().CountMissed(false);
    ASSERT_EQ(window->lblMissed->text(), "2");
    ASSERT_TRUE(window->gbxDebug->isHidden());

    // While the group is hidden, Ctrl-click does not reset. A right-button Shift-click and a plain
    // left click do not show the group either.
    window->FormMouseUp(Qt::LeftButton, Qt::ControlModifier);  // hidden: no reset
    EXPECT_EQ(window->Session().MissedCount(), 2);
    window->FormMouseUp(Qt::RightButton, Qt::ShiftModifier);
    EXPECT_TRUE(window->gbxDebug->isHidden());
    window->FormMouseUp(Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(window->gbxDebug->isHidden());

    window->Session().SetCountdown(17);
    // Shift with the left button shows the group and fills its labels from the session: the
    // countdown 17 and pending "F". Ctrl-click then resets the missed count, and a second
    // Shift-click hides the group again.
    window->FormMouseUp(Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(window->gbxDebug->isHidden());
    EXPECT_EQ(window->lblDebugTimer->text(), "17");
    EXPECT_EQ(window->lblDebugPending->text(), "F");
    window->FormMouseUp(Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(window->Session().MissedCount(), 0);
    EXPECT_EQ(window->lblMissed->text(), "0");
    window->FormMouseUp(Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(window->gbxDebug->isHidden());
}

}  // namespace
