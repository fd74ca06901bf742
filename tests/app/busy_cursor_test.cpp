// The busy cursor: shown once a request of the main window has waited 300 ms, gone when none
// waits any more, set and restored in balance.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include "app/busy_cursor.h"
#include "tests/app/main_window_fixture.h"

namespace {

using BusyCursorTest = MainWindowTest;

bool CursorIsBusy() {
    return QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::BusyCursor;
}

TEST_F(BusyCursorTest, ShownAfterTheDelayAndGoneWithTheLastReply) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    QElapsedTimer since;
    since.start();
    Window().btnPing->click();
    messages_.QueueAnswer(kButtonYes);
    Window().mmMakeChangesPermanent->trigger();
    ASSERT_EQ(Link().Requests().size(), 2u);
    EXPECT_FALSE(CursorIsBusy());
    EXPECT_TRUE(Window().busyCursor->Counting());

    ASSERT_TRUE(WaitUntil(CursorIsBusy, 3000));
    EXPECT_GE(since.elapsed(), BusyCursor::kDelayMs);

    // One reply in, one still awaited: still busy.
    Link().Reply(0, 0, {0, 0});
    ASSERT_TRUE(WaitForMessage(2));
    EXPECT_TRUE(CursorIsBusy());

    Link().Reply(1, 0, {});
    ASSERT_TRUE(WaitForMessage(3));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // restored once, as often as set
    EXPECT_FALSE(Window().busyCursor->Shown());
}

TEST_F(BusyCursorTest, QuickReplyNeverShowsIt) {
    Window().btnPing->click();
    EXPECT_TRUE(Window().busyCursor->Counting());
    Link().Reply(0, 0, {0, 0});
    ASSERT_TRUE(WaitForMessage());
    // The delay is stopped, so nothing can show the cursor later.
    EXPECT_FALSE(Window().busyCursor->Counting());
    EXPECT_FALSE(Window().busyCursor->Shown());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The answer the engineer reads comes without the busy cursor over it, and a time-out ends it
// as a reply does.
TEST_F(BusyCursorTest, GoneBeforeTheReplysMessageAndOnTimeOut) {
    Window().btnPing->click();
    ASSERT_TRUE(WaitUntil(CursorIsBusy, 3000));
    Link().NoReply(0);
    ASSERT_TRUE(WaitForMessage());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BusyCursorTest, RequestThatWasNotSentShowsNothing) {
    Link().SetSendsFail(true);
    Window().btnPing->click();
    EXPECT_FALSE(Window().busyCursor->Counting());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BusyCursorTest, WindowClosedWhileBusyRestoresTheCursor) {
    Window().btnPing->click();
    ASSERT_TRUE(WaitUntil(CursorIsBusy, 3000));
    window_.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    checkPools_ = false;  // the ping's entry stays pending: no window is left to serve it
}

}  // namespace
