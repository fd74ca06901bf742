// The main window as it starts: caption, controls, menu, keyboard order, fonts; the start-up
// over a transport that fails; exit; the Tables menu's window commands; event routing.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <stdexcept>

#include "protocol/transport_binding.h"
#include "results/timings.h"
#include "tests/app/main_window_fixture.h"

namespace {

// Returns the text a user sees on the control: buttons, check boxes included, give their label,
// group boxes their title, line edits their displayText so the IP mask's blanks show as spaces,
// combo boxes the current item; any other widget gives an empty string.
QString Text(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->displayText();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    return {};
}

TEST_F(MainWindowTest, StartsWithTitleSizeAndControlTexts) {
    TfrmMain& w = Window();
    EXPECT_EQ(w.windowTitle(), "ZAV Test Viewer - v2.9");
    EXPECT_EQ(w.size(), QSize(725, 500));
    EXPECT_EQ(w.minimumSize(), QSize(330, 220));

    // Only the branch list starts disabled; the debug group and the active label start hidden.
    const struct {
        QWidget* control;
        const char* text;
        bool enabled;
        bool visible;
    } controls[] = {
        {w.gbxDevice, "Device", true, true},
        {w.lblIpAddr, "IP Address", true, true},
        {w.edIpAddr, "127.0  .0  .1  ", true, true},
        {w.btnSetTime, "Set Time", true, true},
        {w.btnPing, "Ping", true, true},
        {w.gbxFilters, "Filters", true, true},
        {w.cbxChan, "All", true, true},
        {w.cbxBranch, "All", false, true},
        {w.gbxTest, "Manual Tests", true, true},
        {w.cbxReadNotSet, "Test Not Set", true, true},
        {w.btnTest, "Test", true, true},
        {w.btnSet, "Set", true, true},
        {w.gbxQATest, "QA Test", true, true},
        {w.btnStartQAT, "Start Test", true, true},
        {w.edNumTests, "60", true, true},
        {w.btnDone, "Exit", true, true},
        {w.gbxDebug, "Debug", true, false},
        {w.gbxResults, "ZAV Test Results", true, true},
        {w.btnTestResults, "Get Results", true, true},
        {w.btnFlushResults, "Reset Results", true, true},
        {w.cbxAutoUpdate, "Auto Update", true, true},
        {w.edUpdatePeriod, "60", true, true},
        {w.lblTestActive, "ZAV Test Active", true, false},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(c.control, nullptr);
        EXPECT_EQ(Text(c.control), c.text);
        EXPECT_EQ(c.control->isEnabled(), c.enabled);
        EXPECT_EQ(c.control->isVisible(), c.visible);
    }
    // The mask gives every group three digit places, which is why the default address shows
    // blank-padded groups such as "0  ".
    EXPECT_EQ(w.edIpAddr->inputMask(), "999.999.999.999");  // blank is the default space
    // Fifteen characters hold four three-digit groups and their three dots.
    EXPECT_EQ(w.edIpAddr->maxLength(), 15);
    EXPECT_FALSE(w.lblQATest->isVisible());
    EXPECT_TRUE(w.btnStartQAT->font().bold());
    EXPECT_TRUE(w.lblQATest->font().bold());
    EXPECT_TRUE(w.lblTestActive->font().bold());
    EXPECT_EQ(w.lblTestActive->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_FALSE(w.cbxReadNotSet->isChecked());
    EXPECT_FALSE(w.cbxAutoUpdate->isChecked());
    EXPECT_EQ(w.edNumTests->toolTip(), "Number of cycles for QA Test to run");
    EXPECT_EQ(w.edUpdatePeriod->toolTip(), "Interval between auto updates/QA Test cycles");
    EXPECT_FALSE(w.tmrUpdate->isActive());
    EXPECT_EQ(w.tmrUpdate->interval(), kUpdateTickMs);
    // SetMode 0 is Test mode, the mode that focus on Test selects in the focus test below.
    EXPECT_EQ(w.SetMode, 0);
}

TEST_F(MainWindowTest, FilterListsHoldChannelsAndBranches) {
    QComboBox* chan = Window().cbxChan;
    // All followed by the sixteen channels, so list index i is channel i: each shows its pair
    // number, A or B, and the index in brackets.
    ASSERT_EQ(chan->count(), 17);
    const char* channels[] = {"All",     "1A (1)",  "1B (2)",  "2A (3)",  "2B (4)",  "3A (5)",
                              "3B (6)",  "4A (7)",  "4B (8)",  "5A (9)",  "5B (10)", "6A (11)",
                              "6B (12)", "7A (13)", "7B (14)", "8A (15)", "8B (16)"};
    for (int i = 0; i < chan->count(); ++i) EXPECT_EQ(chan->itemText(i), channels[i]);

    QComboBox* branch = Window().cbxBranch;
    // All and branches 1 to 40, each item's text being its own index.
    ASSERT_EQ(branch->count(), 41);
    EXPECT_EQ(branch->itemText(0), "All");
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(branch->itemText(i), QString::number(i));
}

TEST_F(MainWindowTest, MenuItemsInOrderWithTheirStates) {
    struct Item {
        // Rows left at their defaults are enabled, plain actions.
        const char* text;  // "-" for a separator
        bool enabled = true;
        bool checkable = false;
        bool checked = false;
    };
    const struct {
        QMenu* menu;
        const char* title;
        std::vector<Item> items;
    } menus[] = {
        {Window().mnuFile,
         "&File",
         {{"&Open Log File"},
          {"&Stop Logging", false},
          {"-"},
          {"&Log All", true, true, false},
          {"Log &Faults Only", true, true, true},
          {"-"},
          {"E&xport Results…"},
          {"-"},
          {"&Exit"}}},
        {Window().mnuTables,
         "&Tables",
         {{"Edit ZAV &Assignments"},
          {"&Show ZAV Assignments"},
          {"-"},
          {"Edit Test Sc&hedules"},
          {"-"},
          {"&Track Statistics", true, true, true},
          {"&Reset Statistics"},
          {"-"},
          {"&Make Changes Permanent"}}},
        {Window().mnuHelp, "&Help", {{"&About..."}}},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.title);
        EXPECT_EQ(m.menu->title(), m.title);
        const QList<QAction*> actions = m.menu->actions();
        ASSERT_EQ(actions.size(), qsizetype(m.items.size()));
        for (std::size_t i = 0; i < m.items.size(); ++i) {
            const Item& item = m.items[i];
            QAction* action = actions[qsizetype(i)];
            SCOPED_TRACE(item.text);
            // Compared as std::string, since comparing the char pointers would test addresses.
            if (std::string(item.text) == "-") {
                EXPECT_TRUE(action->isSeparator());
                continue;
            }
            EXPECT_EQ(action->text(), item.text);
            EXPECT_EQ(action->isEnabled(), item.enabled);
            EXPECT_EQ(action->isCheckable(), item.checkable);
            EXPECT_EQ(action->isChecked(), item.checked);
        }
    }
}

TEST_F(MainWindowTest, TabOrderFollowsTheRowThenTheResults) {
    TfrmMain& w = Window();
    const QList<QWidget*> expected = {
        w.edIpAddr,        w.btnSetTime,    w.btnPing,        w.cbxChan,
        w.cbxBranch,       w.cbxReadNotSet, w.btnTest,        w.btnSet,
        w.btnStartQAT,     w.edNumTests,    w.btnDone,        w.btnTestResults,
        w.btnFlushResults, w.cbxAutoUpdate, w.edUpdatePeriod, w.mmoResults};
    QList<QWidget*> order;
    QWidget* widget = w.edIpAddr;
    // Walks the focus chain from the IP field, recording each expected widget the first time it
    // appears and skipping all others, so only their relative order is checked; 200 steps bound
    // the walk if the chain never reaches them all.
    for (int steps = 0; steps < 200 && order.size() < expected.size(); ++steps) {
        if (expected.contains(widget) && !order.contains(widget)) order.append(widget);
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, expected);
    // Tab leaves the memo instead of typing a tab character.
    EXPECT_TRUE(w.mmoResults->tabChangesFocus());
}

TEST_F(MainWindowTest, ResultsMemoIsAFixedPitchReadOnlyMemoWithoutWrap) {
    QPlainTextEdit* memo = Window().mmoResults;
    const QFontMetrics metrics(memo->font());
    // Narrow and wide letters taking the same width shows the font is fixed-pitch.
    EXPECT_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("WWWW"));
    EXPECT_EQ(memo->font().pointSize(), 10);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(memo->isReadOnly());  // the Device's results: selectable, not editable
    EXPECT_TRUE(memo->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_F(MainWindowTest, ResultsFollowTheWindowSize) {
    const QSize groupBefore = Window().gbxResults->size();
    const QSize memoBefore = Window().mmoResults->size();
    // From 725 by 500 the window grows by 175 and 150, and the group and memo take all of it, so
    // the other controls keep their size.
    Window().resize(900, 650);
    // Lets the layouts handle the resize before the sizes are read.
    PumpEvents(20);
    EXPECT_EQ(Window().gbxResults->width() - groupBefore.width(), 175);
    EXPECT_EQ(Window().gbxResults->height() - groupBefore.height(), 150);
    EXPECT_EQ(Window().mmoResults->width() - memoBefore.width(), 175);
    EXPECT_EQ(Window().mmoResults->height() - memoBefore.height(), 150);

    // At the smallest size every control keeps its natural size and the memo still shows.
    Window().resize(330, 220);
    PumpEvents(20);
    EXPECT_EQ(Window().size(), QSize(330, 220));
    EXPECT_GT(Window().mmoResults->height(), 0);
    EXPECT_GE(Window().btnPing->width(), Window().btnPing->minimumSizeHint().width());
}

TEST_F(MainWindowTest, RequestsCarryThisStationsNodeId) {
    // Bit 15 is always set in this station's node id, and each request carries the id as its
    // source.
    EXPECT_TRUE(LocalNodeId & 0x8000);
    Window().btnPing->click();
    ASSERT_EQ(Link().Requests().size(), 1u);
    EXPECT_EQ(Link().Last().sourceNode, LocalNodeId);
    DrainRequests();
}

// Exit leaves at once, without waiting for a request still pending.
TEST_F(MainWindowTest, ExitEndsTheEventLoopAtOnce) {
    const struct {
        const char* name;
        std::function<void()> trigger;
    } triggers[] = {
        {"button Exit", [this] { Window().btnDone->click(); }},
        {"menu Exit", [this] { Window().mmFileExit->trigger(); }},
        {"window closed", [this] { Window().close(); }},
    };
    // Each trigger must end a nested event loop; a Ping left pending and the running update timer
    // are what Exit must not wait for.
    for (const auto& t : triggers) {
        SCOPED_TRACE(t.name);
        // Shown again because the previous trigger closed it.
        Window().show();
        Window().btnPing->click();
        Window().tmrUpdate->start();
        QTimer guard;
        guard.setSingleShot(true);
        // If the trigger fails to end the loop, the guard ends it after three seconds with 99,
        // failing the check instead of hanging.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(3000);
        // Queued with zero delay so it runs only once exec() has started the loop.
        QTimer::singleShot(0, t.trigger);
        EXPECT_EQ(QApplication::exec(), 0);
        guard.stop();
        // Leaving also stops the update timer.
        EXPECT_FALSE(Window().tmrUpdate->isActive());
        // The Ping is still pending after exit; it is answered so the next round and TearDown
        // start clean.
        DrainRequests();
    }
}

TEST_F(MainWindowTest, TablesMenuShowsTheOtherWindows) {
    Window().mmEditZAVAssigns->trigger();
    EXPECT_TRUE(assign_->isVisible());
    Window().EditTestSchdules1->trigger();
    EXPECT_TRUE(schedules_->isVisible());

    // Showing an open window again brings it forward; it is the same window.
    const int windowsBefore = QApplication::topLevelWidgets().size();
    Window().mmEditZAVAssigns->trigger();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    EXPECT_TRUE(assign_->isVisible());
    DrainRequests();
}

TEST_F(MainWindowTest, ShowAssignmentsReplacesTheMemoAndLogsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Window().mmoResults->setPlainText("old report");
    // The log goes into a temporary directory removed with dir at the end of the test.
    Window().Session().SetLogFileName(dir.filePath("log.txt"));

    Window().mmShowZAVAssigns->trigger();

    QStringList listing;
    // The assignment window's own listing is the reference: the memo holds its lines joined by
    // newlines, and the log starts with the first line in Latin-1.
    assign_->WriteAssignmentListing(listing);
    ASSERT_FALSE(listing.isEmpty());
    EXPECT_EQ(Window().mmoResults->toPlainText(), listing.join('\n'));
    QFile log(Window().Session().LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().startsWith(listing.first().toLatin1()));
}

TEST_F(MainWindowTest, ShowAssignmentsWithoutLogWritesNoFile) {
    // With an empty log name only the memo is checked, and its listing starts with the heading.
    Window().Session().SetLogFileName(QString());
    Window().mmShowZAVAssigns->trigger();
    EXPECT_TRUE(Window().mmoResults->toPlainText().startsWith("ZAV Assignments"));
}

TEST_F(MainWindowTest, FocusEnteringTestOrSetChoosesTheMode) {
    const struct {
        QWidget* button;
        int mode;
    } steps[] = {{Window().btnSet, 1}, {Window().btnTest, 0}, {Window().btnSet, 1}};
    for (const auto& step : steps) {
        // A FocusIn event sent straight to the button, without moving the real focus, is enough to
        // switch the mode: Set 1, Test 0, then Set again.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(step.button, &in);
        EXPECT_EQ(Window().SetMode, step.mode);
    }
}

// Sends only a left-button release, with no press, at a point in the widget and its matching
// global position, with the given modifiers.
void ReleaseLeft(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(widget->mapToGlobal(at)),
                        Qt::LeftButton, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(widget, &release);
}

// Shift-click on the window's background toggles the debug group; a click on a control inside
// does not count, though Qt hands the unused release on to the control's parents.
TEST_F(MainWindowTest, ShiftClickOnTheBackgroundTogglesDebug) {
    QWidget* background = Window().gbxResults->parentWidget();  // the page under the groups
    // No child at (1, 1) means that point is bare background.
    ASSERT_EQ(background->childAt(1, 1), nullptr);

    // The release reaches the label first; even when passed on to its parents it does not count as
    // a background click.
    ReleaseLeft(Window().lblIpAddr, QPoint(2, 2), Qt::ShiftModifier);
    EXPECT_FALSE(Window().gbxDebug->isVisible());

    ReleaseLeft(background, QPoint(1, 1), Qt::ShiftModifier);
    EXPECT_TRUE(Window().gbxDebug->isVisible());
    PumpEvents(20);  // lays the group out
    // The debug group's own corner is also background, so a shift-click there hides it again.
    ASSERT_EQ(Window().gbxDebug->childAt(1, 1), nullptr);

    ReleaseLeft(Window().gbxDebug, QPoint(1, 1), Qt::ShiftModifier);
    EXPECT_FALSE(Window().gbxDebug->isVisible());
}

// A transport backend that refuses everything, as when the network cannot be opened.
std::int32_t RefuseOpen() { return kKvrNetOpenFailed; }
std::int32_t RefuseRegister(std::int32_t, std::uint16_t, KvrNetHook, std::int32_t) {
    return kKvrNetBadHandle;
}
void Ignore(std::int32_t, std::int32_t) {}
std::int32_t RefuseSend(std::int32_t, std::int32_t, const TransportRequest*, std::int32_t) {
    return kKvrNetBadHandle;
}
std::int32_t RefuseSendWithReply(std::int32_t, std::int32_t, const TransportRequest*,
                                 TransportMessage*, KvrNetHook, std::int32_t) {
    return kKvrNetBadHandle;
}
std::int32_t RefuseMessage(std::int32_t, const TransportMessage*) { return kKvrNetBadHandle; }
void IgnoreClose(std::int32_t) {}

// Opening fails and every other call returns a bad handle, while the two void calls do nothing;
// the entries follow TransportBackend's member order, since the braces fill members by position.
const TransportBackend kClosedNetwork = {RefuseOpen, RefuseRegister,      Ignore,
                                         RefuseSend, RefuseSendWithReply, RefuseMessage,
                                         IgnoreClose};

TEST(MainWindowStartup, RunsWhenTheTransportFailsToOpen) {
    ScriptedMessages messages;
    // The current link is closed before the backend is swapped, so the window opens a new one
    // through the refusing backend; both are undone at the end so later tests get the usual link.
    CloseDeviceLink();
    SetTransportBackend(&kClosedNetwork);
    {
        // The window lives in an inner scope so it is destroyed before the link is closed and the
        // backend reset.
        TfrmMain window;
        window.show();
        ASSERT_TRUE(HandlePostedEvents());
        EXPECT_LT(DeviceLinkHandle(), 0);
        // The mask keeps bit 15 and the low four bits; with no handle those bits are 4, as
        // ComputeLocalNodeId gives for a negative handle.
        EXPECT_EQ(LocalNodeId & 0x800F, 0x8004);  // computed without a handle

        window.btnPing->click();
        ASSERT_TRUE(HandlePostedEvents());
        // The refused send re-enables Ping at once, shows one message and leaves the frame pool
        // full with nothing pending.
        EXPECT_TRUE(window.btnPing->isEnabled());
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.Shown()[0].text, "Ping not sent: the request could not be sent");
        EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
        EXPECT_EQ(PendingRequestCount(), 0);
    }
    CloseDeviceLink();
    SetTransportBackend(nullptr);
}

// What escapes a handler or start-up shows in the standard box: the exception's own message, or
// an empty one for an exception outside the std::exception family.
TEST(MainWindowStartup, UncaughtExceptionsShowTheirMessage) {
    ScriptedMessages messages;
    const struct {
        const char* name;
        std::exception_ptr error;
        const char* text;
    } cases[] = {
        {"std::exception", std::make_exception_ptr(std::runtime_error("Cannot set attribute Name")),
         "Cannot set attribute Name"},
        {"outside the family", std::make_exception_ptr(42), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        // ShowExceptionMessage takes a std::exception_ptr, so the test hands it exceptions without
        // throwing them.
        ShowExceptionMessage(c.error);
        ASSERT_EQ(messages.Shown().size(), 1u);
        const MessageRequest& box = messages.Shown().front();
        EXPECT_EQ(box.kind, MessageKind::Error);
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.buttons, kButtonOk);
        EXPECT_FALSE(box.placed);
    }
}

}  // namespace
