// "Test Cycles": a whole number from 1 to 65535, or refused with the reason; never clamped.
#include <QLineEdit>

#include "tests/app/main_window_fixture.h"

namespace {

using CycleCount = MainWindowTest;

TEST_F(CycleCount, TakesWholeNumbersInRangeAndRefusesTheRestSayingWhy) {
    // Each refusal reads as the case's opening, then this hint, then the count that stays, then a
    // full stop; for "0" that is the opening, the hint and "12." because " 12 " was the last count
    // taken.
    const QString hint =
        ": enter 1 to 65535; a run needs at least one cycle, and the Device counts at most 65535 "
        "tests. Test cycles stays ";
    // Cases run in order on one window, so a refused row expects the count left by the last
    // accepted row: 12 after " 12 ", then 1 after "1".
    const struct {
        const char* text;
        int cycles;
        const char* refusal;  // how the message starts, or nullptr when taken
    } cases[] = {
        {"5", 5, nullptr},
        {" 12 ", 12, nullptr},
        {"0", 12, "Test cycles \"0\" is out of range"},
        {"-1", 12, "Test cycles \"-1\" is out of range"},
        {"65536", 12, "Test cycles \"65536\" is out of range"},
        {"65535", 65535, nullptr},
        {"1", 1, nullptr},
        {"many", 1, "Test cycles \"many\" is not a whole number"},
        {"2.5", 1, "Test cycles \"2.5\" is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        messages_.Clear();
        Window().edNumTests->setText(c.text);
        Window().edNumTests->setModified(true);
        EXPECT_TRUE(Window().edNumTestsKeyPress(Qt::Key_Return));
        EXPECT_EQ(Window().Qa().Cycles(), c.cycles);
        // The field is rewritten from the resulting count either way, so " 12 " reads back as "12"
        // and a refused text is replaced by the kept count.
        EXPECT_EQ(Window().edNumTests->text(), QString::number(c.cycles));
        if (c.refusal == nullptr) {
            EXPECT_TRUE(messages_.Shown().empty());
            continue;
        }
        ASSERT_EQ(messages_.Shown().size(), 1u);
        EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Warning);
        EXPECT_EQ(messages_.LastText(), c.refusal + hint + QString::number(c.cycles) + ".");
    }
}

}  // namespace
