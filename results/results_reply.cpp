// "Get Results" and "Reset Results": the read-results request, its page-by-page reply printed into
// the results memo, statistics, logging, and the Device's reset of its results.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/Zavtestviewerform.h"
#include "app/user_messages.h"
#include "core/results/device_requests.h"
#include "core/results/results_report.h"
#include "protocol/device_request.h"
#include "results/window_helpers.h"

std::uint16_t TfrmMain::ResultStartIndex() const { return le::ReadU16(ResultFilter + 2); }
void TfrmMain::SetResultStartIndex(std::uint16_t index) { le::WriteU16(ResultFilter + 2, index); }

void TfrmMain::btnTestResultsClick() { StartResultSet(); }

std::uint16_t TfrmMain::StartResultSet() {
    // A ping awaiting its reply holds the Device's attention; QA runs read regardless.
    if (!btnPing->isEnabled() && !QATestActive) return 0;
    ResultFilterLength =
        BuildResultsFilter(cbxChan->currentIndex(), cbxBranch->currentIndex(), ResultFilter);
    lblTestActive->hide();
    RetryCount = 0;
    ResultSetFaults = 0;
    const std::uint16_t transaction = RequestResults();
    if (transaction != 0) btnTestResults->setEnabled(false);
    return transaction;
}

std::uint16_t TfrmMain::RequestResults() {
    // A request whose reply could reach no handler is not sent: its caller then neither waits
    // for it nor leaves "Get Results" disabled. A QA run's handler carries the run's number.
    const ReplyCallback handler =
        QATestActive ? QAResultsHandler() : Member<&TfrmMain::TestResultsReply>(this);
    const std::uint16_t transaction =
        SendAndAwait(DeviceAddress, kReadResults,
                     std::span<const std::uint8_t>(ResultFilter, ResultFilterLength), this,
                     handler);
    LastResultsTransaction = transaction;
    return transaction;
}

void TfrmMain::TestResultsReply(const DeviceReply& reply) {
    // Failures of a timer-driven request (ResultsPending) are not shown; its bookkeeping absorbs
    // them.
    if (const auto failure = ReplyFailureOf(reply)) {
        if (!ResultsPending) ShowMessageAt(this, failure->kind, failure->text, kButtonOk, 100, 50);
    } else {
        const ResultsPage page =
            ParseResultsPage(reply.payload.data(), static_cast<int>(reply.payload.size()));
        if (page.header.TestActive()) lblTestActive->show();
        const RenderedPage out = RenderResultsPage(page, ResultStartIndex(), reply.moreFollows,
                                                   mmTrackStatistics->isChecked(), Stats);
        if (out.clearMemo) mmoResults->clear();
        for (const std::string& line : out.lines)
            mmoResults->appendPlainText(QString::fromStdString(line));
        ResultSetFaults += out.faults;

        // A page that brought no record ends the set: asking again from the same index could
        // go on for ever.
        if (out.moreFollows && out.recordsPrinted > 0) {
            SetResultStartIndex(static_cast<std::uint16_t>(ResultStartIndex() + out.recordsPrinted));
            if (RequestResults() != 0) return;  // the next page's reply carries on
        }

        const bool logIt = mmFileLogAll->isChecked() ||
                           (mmFileFaultsOnly->isChecked() && ResultSetFaults != 0);
        if (!LogFileName.isEmpty() && lblTestActive->isHidden() && logIt) AppendResultsToLog();
        if (!page.header.TestActive()) Stats.LastSerial = page.header.serialWord;
    }
    FinishTimedRequest();
    ShowDebugCounters();
    btnTestResults->setEnabled(true);
}

void TfrmMain::btnFlushResultsClick() {
    if (!btnPing->isEnabled()) return;
    if (ShowMessageAt(this, MessageKind::Confirmation,
                      QStringLiteral("Reset all test results and fault counts?"),
                      kButtonYes | kButtonNo, 130, 50) != kButtonYes)
        return;
    // No reply is asked for; the Device simply clears its results and fault counts.
    SendOnly(DeviceAddress, kResetResults, {});
    ResetStatistics();
}
