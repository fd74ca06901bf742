// "Get Results" and "Reset Results": the read-results request, its page-by-page reply printed into
// the results memo, statistics, logging, and the Device's reset of its results.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/Zavtestviewerform.h"
#include "app/report_redraw.h"
#include "app/device_reply_messages.h"
#include "app/status_bar.h"
#include "app/user_messages.h"
#include "core/results/device_requests.h"
#include "core/results/results_report.h"
#include "protocol/device_request.h"
#include "app/window_helpers.h"

void TfrmMain::btnTestResultsClick() {
    // A click held back by a ping awaiting its reply sent nothing either, but "Get Results" is
    // not refused then; only a request the transport could not take is reported.
    const bool pingWaiting = !btnPing->isEnabled();
    if (StartResultSet() == 0 && !pingWaiting)
        ShowMessageAt(this, MessageKind::Warning, NotSentText(QStringLiteral("Get Results")),
                      kButtonOk, 100, 50);
}

std::uint16_t TfrmMain::StartResultSet() {
    // A ping awaiting its reply holds the Device's attention; QA runs read regardless.
    if (!btnPing->isEnabled() && !qa_.Active()) return 0;
    session_.BeginResultSet(cbxChan->currentIndex(), cbxBranch->currentIndex());
    lblTestActive->hide();
    qa_.ResetRetries();
    const std::uint16_t transaction = RequestResults();
    if (transaction != 0) btnTestResults->setEnabled(false);
    return transaction;
}

std::uint16_t TfrmMain::RequestResults() {
    // A request whose reply could reach no handler is not sent: its caller then neither waits
    // for it nor leaves "Get Results" disabled. A QA run's handler carries the run's number.
    const ReplyCallback handler =
        qa_.Active() ? QAResultsHandler() : Member<&TfrmMain::TestResultsReply>(this);
    const std::uint16_t transaction =
        SendAndAwait(DeviceAddress, kReadResults, session_.Filter(), this, handler);
    session_.SetLastTransaction(transaction);
    if (transaction != kNotSent) status_->RequestSent(LinkRequest::Results);
    return transaction;
}

void TfrmMain::TestResultsReply(const DeviceReply& reply) {
    ReportRedrawHold redraws(mmoResults);
    NoteReplyOutcome(LinkRequest::Results, reply);
    // Failures of a timer-driven request (Pending) are not shown; its bookkeeping absorbs
    // them.
    if (const auto failure = ReplyFailureOf(reply)) {
        if (!session_.Pending())
            ShowMessageAt(this, failure->kind, failure->text, kButtonOk, 100, 50);
    } else {
        const ResultsPage page =
            ParseResultsPage(reply.payload.data(), static_cast<int>(reply.payload.size()));
        if (page.header.TestActive()) lblTestActive->show();
        const RenderedPage out =
            RenderResultsPage(page, session_.StartIndex(), reply.moreFollows,
                              mmTrackStatistics->isChecked(), session_.Stats());
        if (out.clearMemo) mmoResults->clear();
        for (const std::string& line : out.lines)
            mmoResults->appendPlainText(QString::fromStdString(line));
        session_.AddSetFaults(out.faults);
        resultSets_.AddPage(session_.StartIndex(), page);

        // A page that brought no record ends the set: asking again from the same index could
        // go on for ever.
        if (out.moreFollows && out.recordsPrinted > 0) {
            session_.SetStartIndex(
                static_cast<std::uint16_t>(session_.StartIndex() + out.recordsPrinted));
            if (RequestResults() != 0) {  // the next page's reply carries on
                redraws.KeepForNextPage();
                return;
            }
        }
        StampResultsRead();
        resultSets_.FinishSet(ResultSetSource::Results, std::chrono::system_clock::now());

        if (session_.Logging() && lblTestActive->isHidden() &&
            session_.ModeLogs(session_.SetFaults()))
            AppendResultsToLog();
        if (!page.header.TestActive()) session_.Stats().LastSerial = page.header.serialWord;
    }
    FinishTimedRequest();
    ShowDebugCounters();
    btnTestResults->setEnabled(true);
}

void TfrmMain::btnFlushResultsClick() {
    if (!btnPing->isEnabled()) return;
    if (ShowMessageAt(this, MessageKind::Confirmation,
                      QStringLiteral("Reset all test results and fault counts?"),
                      kButtonYes | kButtonNo, 130, 50, kButtonNo) != kButtonYes)
        return;
    // No reply is asked for; the Device simply clears its results and fault counts. One that
    // never went out cleared nothing, so the statistics stay too.
    if (SendOnly(DeviceAddress, kResetResults, {}) == kNotSent) {
        ShowMessageAt(this, MessageKind::Warning, NotSentText(QStringLiteral("Reset Results")),
                      kButtonOk, 100, 50);
        return;
    }
    ResetStatistics();
}
