// The keyboard: F5 Get Results, Ctrl+P Ping, Ctrl+T Test, shown in the Device menu and greyed
// with their buttons; the results box can be selected and copied but not edited.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/main_window_fixture.h"

namespace {

class Keyboard : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Window().activateWindow();
        active_ = QTest::qWaitForWindowActive(&Window(), 3000);
    }
    bool active_ = false;
};

TEST_F(Keyboard, ShortcutsRunTheirCommands) {
    ASSERT_TRUE(active_);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::uint16_t code;
    } cases[] = {
        {"F5 Get Results", Qt::Key_F5, Qt::NoModifier, 0x0C0A},
        {"Ctrl+P Ping", Qt::Key_P, Qt::ControlModifier, 0x0010},
        {"Ctrl+T Test", Qt::Key_T, Qt::ControlModifier, 0x0C01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link().Clear();
        QTest::keyClick(&Window(), c.key, c.modifiers);
        ASSERT_EQ(Link().Requests().size(), 1u);
        EXPECT_EQ(Link().Last().code, c.code);
        // Greyed with its button while the request is out: a second press sends nothing.
        QTest::keyClick(&Window(), c.key, c.modifiers);
        EXPECT_EQ(Link().Requests().size(), 1u);
        Link().NoReply(0);
        ASSERT_TRUE(WaitForMessage());
        messages_.Clear();
    }
}

// Ctrl+T is a test even when "Set" was entered last: a shortcut never overwrites set levels.
TEST_F(Keyboard, CtrlTTestsEvenAfterSetHadTheFocus) {
    ASSERT_TRUE(active_);
    Window().btnSetEnter();
    QTest::keyClick(&Window(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(Link().Requests().size(), 1u);
    EXPECT_EQ(Link().Last().payload, (std::vector<std::uint8_t>{0x00, 0x01, 0x08, 0x00}));
    EXPECT_TRUE(messages_.Shown().empty());  // no Set question
    DrainRequests();
}

TEST_F(Keyboard, DeviceMenuShowsTheShortcutsAndFollowsTheButtons) {
    TfrmMain& w = Window();
    EXPECT_EQ(w.mnuDevice->title(), "&Device");
    const struct {
        QAction* action;
        const char* text;
        const char* keys;
        QPushButton* button;
    } items[] = {
        {w.mmDevicePing, "&Ping", "Ctrl+P", w.btnPing},
        {w.mmDeviceTest, "&Test", "Ctrl+T", w.btnTest},
        {w.mmDeviceGetResults, "&Get Results", "F5", w.btnTestResults},
    };
    ASSERT_EQ(w.mnuDevice->actions().size(), qsizetype(std::size(items)));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const auto& item = items[i];
        SCOPED_TRACE(item.text);
        EXPECT_EQ(w.mnuDevice->actions()[qsizetype(i)], item.action);
        EXPECT_EQ(item.action->text(), item.text);
        EXPECT_EQ(item.action->shortcut().toString(QKeySequence::PortableText), item.keys);
        EXPECT_TRUE(item.action->isEnabled());
        item.button->setEnabled(false);
        EXPECT_FALSE(item.action->isEnabled());
        item.button->setEnabled(true);
        EXPECT_TRUE(item.action->isEnabled());
    }
    // A disabled group greys the button inside it, and so the item.
    w.gbxTest->setEnabled(false);
    EXPECT_FALSE(w.mmDeviceTest->isEnabled());
    w.mmDeviceTest->trigger();
    EXPECT_TRUE(Link().Requests().empty());
    w.gbxTest->setEnabled(true);
    EXPECT_TRUE(w.mmDeviceTest->isEnabled());
}

TEST_F(Keyboard, ResultsBoxIsReadOnlyButSelectableAndCopyable) {
    ASSERT_TRUE(active_);
    QPlainTextEdit* box = Window().mmoResults;
    box->setPlainText("Serial Number: 1");
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return box->hasFocus(); }, 3000));
    EXPECT_TRUE(box->isReadOnly());
    QTest::keyClicks(box, "typed");
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->toPlainText(), "Serial Number: 1");

    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->textCursor().selectedText(), "Serial Number: 1");
    QApplication::clipboard()->clear();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Serial Number: 1");
}

}  // namespace
