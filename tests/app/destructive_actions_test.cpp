// Actions that destroy something ask first with No as the default, and the focus never falls
// onto them when the button holding it greys itself.
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/safe_focus.h"
#include "tests/app/main_window_fixture.h"

namespace {

using DestructiveActions = MainWindowTest;

TEST_F(DestructiveActions, SetAsksWithNoAsDefaultAndNoSendsNothing) {
    // Channel index 0 is All, index 3 is shown as 2A (3), and branch index 0 means all branches,
    // as the expected questions spell out.
    const struct {
        int channel;
        int branch;
        const char* question;
    } cases[] = {
        {0, 0,
         "Set replaces the set levels of every unit on all channels with their present "
         "readings.\nSet the levels now?"},
        {3, 0,
         "Set replaces the set levels of the units on channel 2A (3), all branches with their "
         "present readings.\nSet the levels now?"},
        {16, 29,
         "Set replaces the set levels of the units on channel 8B (16), branch 29 with their "
         "present readings.\nSet the levels now?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        messages_.Clear();
        Window().cbxChan->setCurrentIndex(c.channel);
        // The channel handler is run directly after the index changes, before the branch is
        // chosen.
        Window().cbxChanSelect();
        Window().cbxBranch->setCurrentIndex(c.branch);
        // Entering Set first puts the window in Set mode, so the click asks the Set question
        // instead of sending a test.
        Window().btnSetEnter();
        // The answer is queued before the click because the scripted box is shown and answered
        // within click().
        messages_.QueueAnswer(kButtonNo);
        Window().btnSet->click();
        ASSERT_EQ(messages_.Shown().size(), 1u);
        const MessageRequest& asked = messages_.Shown()[0];
        EXPECT_EQ(asked.kind, MessageKind::Confirmation);
        EXPECT_EQ(asked.text, c.question);
        EXPECT_EQ(asked.buttons, kButtonYes | kButtonNo);
        EXPECT_EQ(asked.defaultButton, kButtonNo);
        // No sends nothing and leaves Test enabled, so each case starts from an idle window.
        EXPECT_TRUE(Link().Requests().empty());
        EXPECT_TRUE(Window().btnTest->isEnabled());
    }

    // Yes sends the Set (mode word 0x1100) on the chosen channel and branch.
    messages_.QueueAnswer(kButtonYes);
    // Channel 16 and branch 29 stay chosen from the last case; the mode word is written low byte
    // first (0x00, 0x11), and the branch is the seventh byte.
    Window().btnSet->click();
    ASSERT_EQ(Link().Requests().size(), 1u);
    EXPECT_EQ(Link().Last().code, 0x0C02);
    EXPECT_EQ(Link().Last().payload,
              (std::vector<std::uint8_t>{0x00, 0x11, 0x08, 0x00, 158, 0, 29, 0}));
    // Answers the Set with no reply so TearDown finds nothing pending and every frame returned.
    DrainRequests();
}

TEST_F(DestructiveActions, TestSendsWithoutAsking) {
    Window().btnTestEnter();
    Window().btnTest->click();
    EXPECT_TRUE(messages_.Shown().empty());
    EXPECT_EQ(Link().Requests().size(), 1u);
    DrainRequests();
}

TEST_F(DestructiveActions, ResetResultsQuestionDefaultsToNo) {
    messages_.QueueAnswer(kButtonNo);
    Window().btnFlushResults->click();
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.LastText(), "Reset all test results and fault counts?");
    EXPECT_EQ(messages_.Shown()[0].defaultButton, kButtonNo);
    EXPECT_TRUE(Link().Requests().empty());
}

// When the focused button greys itself the focus moves on along the tab order, past Reset
// Results, Set, Start Test and Exit; Tab itself still visits them.
TEST_F(DestructiveActions, FocusLeavingAGreyedButtonSkipsRiskyControls) {
    TfrmMain& w = Window();
    const struct {
        const char* name;
        QPushButton* button;
        QWidget* focusAfter;
    } cases[] = {
        {"Get Results", w.btnTestResults, w.cbxAutoUpdate},
        {"Test", w.btnTest, w.edNumTests},
        {"Ping", w.btnPing, w.cbxChan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.button->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(w.focusWidget(), c.button);
        // Test mode is chosen explicitly so the click sends a test and not a Set question.
        if (c.button == w.btnTest) w.btnTestEnter();
        c.button->click();
        // The button greys itself while its request is out; that is what moves the focus.
        ASSERT_FALSE(c.button->isEnabled());
        // The focus lands on the next control in tab order that is not risky: from Get Results it
        // skips Reset Results to Auto Update, from Test it skips Set and Start Test to the cycle
        // count, and from Ping it reaches the channel list directly.
        EXPECT_EQ(w.focusWidget(), c.focusAfter);
        DrainRequests();
        messages_.Clear();
    }

    // Space now reaches a harmless control, never the reset question.
    w.btnTestResults->setFocus(Qt::MouseFocusReason);
    w.btnTestResults->click();
    // The focus is on Auto Update here, so Space toggles it; the loop below checks that no Reset
    // question appeared.
    QTest::keyClick(w.focusWidget(), Qt::Key_Space);
    for (const MessageRequest& shown : messages_.Shown())
        EXPECT_NE(shown.text, "Reset all test results and fault counts?");
    DrainRequests();
    // Unchecks Auto Update and runs its handler, undoing what Space did before the Tab check.
    w.cbxAutoUpdate->setChecked(false);
    w.cbxAutoUpdateClick();

    w.btnTestResults->setFocus(Qt::MouseFocusReason);
    // Tab from Get Results still reaches Reset Results: only the automatic move skips risky
    // controls.
    QTest::keyClick(w.btnTestResults, Qt::Key_Tab);
    EXPECT_EQ(w.focusWidget(), w.btnFlushResults);
}

TEST(SafeFocus, WithNoSafeControlLeftNothingIsChosen) {
    QWidget window;
    auto* only = new QPushButton("Go", &window);
    auto* risky = new QPushButton("Erase", &window);
    MarkFocusRisky(risky);
    window.show();
    only->setFocus();
    EXPECT_TRUE(IsFocusRisky(risky));
    EXPECT_FALSE(IsFocusRisky(only));
    // The focused button's only neighbour is marked risky, so there is nowhere safe to go and
    // false is returned.
    EXPECT_FALSE(MoveFocusToSafeControl(only));
}

// Qt's box honours the default button (the one Enter and Space press); without one it keeps
// Qt's own choice.
TEST(QtMessageBox, DefaultButtonIsTheOneAsked) {
    const struct {
        int buttons;
        int defaultButton;
        QMessageBox::StandardButton expected;  // NoButton: none set by us
    } cases[] = {
        {kButtonYes | kButtonNo, kButtonNo, QMessageBox::No},
        {kButtonYes | kButtonNo, kButtonYes, QMessageBox::Yes},
        {kButtonYes | kButtonNo | kButtonCancel, kButtonCancel, QMessageBox::Cancel},
        {kButtonYes | kButtonNo, 0, QMessageBox::NoButton},
        {kButtonOk, kButtonNo, QMessageBox::NoButton},  // not among the buttons: ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaultButton);
        MessageRequest request;
        request.kind = MessageKind::Confirmation;
        request.text = "Overwrite?";
        request.buttons = c.buttons;
        request.defaultButton = c.defaultButton;
        QMessageBox box;
        // PrepareMessageBox fills a real QMessageBox from the request; a Confirmation gets the
        // Question icon.
        PrepareMessageBox(box, request);
        EXPECT_EQ(box.text(), "Overwrite?");
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        // NoButton in the table means no default was set, seen as a null defaultButton; a default
        // missing from the buttons, as in the last row, ends the same way.
        if (c.expected == QMessageBox::NoButton)
            EXPECT_EQ(box.defaultButton(), nullptr);
        else
            EXPECT_EQ(box.defaultButton(), box.button(c.expected));
    }
}

}  // namespace
