// Every request the engineer starts from the main window and that cannot go on the wire says so,
// and the button the click would have greyed stays usable.
#include <functional>
#include <optional>

#include "protocol/device_protocol.h"
#include "tests/results/results_window.h"

namespace {

using NotSent = ResultsWindowTest;

// Takes every entry of the request table, so an awaited request has nowhere to wait, and frees
// them again at the end.
class FullRequestTable {
public:
    explicit FullRequestTable(DeviceAddr address) : address_(address) {
        while (RequestTableFreeCount() > 0) {
            fillers_.push_back(static_cast<std::uint16_t>(0x7000 + fillers_.size()));
            RegisterReplyHandler(address_, nullptr, fillers_.back());
        }
    }
    ~FullRequestTable() {
        for (std::uint16_t transaction : fillers_) DispatchReply(address_, transaction, nullptr);
    }
    FullRequestTable(const FullRequestTable&) = delete;
    FullRequestTable& operator=(const FullRequestTable&) = delete;

private:
    DeviceAddr address_;
    std::vector<std::uint16_t> fillers_;
};

enum class Refusal { TableFull, TransportRefuses };

TEST_F(NotSent, EveryButtonSaysSoAndStaysEnabled) {
    struct Case {
        const char* name;
        Refusal refusal;
        bool asksFirst;  // a Yes/No question comes before the request
        std::function<void(TfrmMain&)> click;
        QPushButton* TfrmMain::*button;  // nullptr for a menu command
        QString text;
    };
    const Case cases[] = {
        {"ping", Refusal::TableFull, false, [](TfrmMain& w) { w.btnPing->click(); },
         &TfrmMain::btnPing, "Ping not sent: the request could not be sent"},
        {"test", Refusal::TableFull, false, [](TfrmMain& w) { w.btnTest->click(); },
         &TfrmMain::btnTest, "Test not sent: the request could not be sent"},
        {"get results", Refusal::TableFull, false, [](TfrmMain& w) { w.btnTestResults->click(); },
         &TfrmMain::btnTestResults, "Get Results not sent: the request could not be sent"},
        {"get results, transport", Refusal::TransportRefuses, false,
         [](TfrmMain& w) { w.btnTestResults->click(); }, &TfrmMain::btnTestResults,
         "Get Results not sent: the request could not be sent"},
        // Awaits nothing, so only the transport can refuse it.
        {"reset results", Refusal::TransportRefuses, true,
         [](TfrmMain& w) { w.btnFlushResults->click(); }, &TfrmMain::btnFlushResults,
         "Reset Results not sent: the request could not be sent"},
        {"make permanent", Refusal::TableFull, true,
         [](TfrmMain& w) { w.mmMakeChangesPermanent->trigger(); }, nullptr,
         "Make Changes Permanent not sent: the request could not be sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        link.SetSendsFail(c.refusal == Refusal::TransportRefuses);
        std::optional<FullRequestTable> full;
        if (c.refusal == Refusal::TableFull) full.emplace(window->DeviceAddress);
        if (c.asksFirst) messages.QueueAnswer(kButtonYes);

        c.click(*window);

        EXPECT_TRUE(link.Requests().empty());
        ASSERT_EQ(messages.Shown().size(), c.asksFirst ? 2u : 1u);
        ExpectMessage(messages.Shown().back(), MessageKind::Warning, c.text, 100, 50);
        if (c.button) {
            EXPECT_TRUE(((*window).*(c.button))->isEnabled());
        }
    }
    link.SetSendsFail(false);
}

}  // namespace
