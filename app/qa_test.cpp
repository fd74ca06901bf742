// QA test runs: a fixed number of test-and-read cycles. A run resets the Device's results, then
// repeats: start a test, wait one update period (the update timer counts it down), read the
// results and print the per-module report, until the Device has run the run's number of tests.
// The run's state and counting rules are in QaRun (results/qa_run.h), owned by the window. There
// is no thread of its own: the reply handlers and the one-second timer drive it on the window
// thread.
//
// Requests are never cancelled. A reply that arrives after the run was stopped only gives back
// the control its request held: it neither starts a test, nor restarts the timer, nor touches the
// memo, which keeps what the run left there. The same holds for a reply of a stopped run that
// arrives after "Start Test" began the next run (within the reply time-out): each request carries
// its run's number, and a reply of an earlier run leaves the new run, and the controls its own
// requests hold, alone.
#include <QAction>
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "app/Zavtestviewerform.h"
#include "app/report_redraw.h"
#include "app/status_bar.h"
#include "app/integer_field.h"
#include "app/user_messages.h"
#include "assign/assignment_access.h"
#include "core/results/device_requests.h"
#include "core/results/qa_report.h"
#include "protocol/device_request.h"
#include "app/window_helpers.h"

namespace {

// The ZAV address assigned to a channel and branch, looked up in the assignment table.
ZavAddressLookup ZavAddressLookUp(const AssignmentAccess* assignments) {
    return [assignments](int channel, int branch) -> std::optional<std::uint32_t> {
        if (assignments == nullptr) return std::nullopt;
        const AssignmentRecord* record = assignments->FindAssignment(channel, branch);
        if (record == nullptr) return std::nullopt;
        return record->ZAV_Address;
    };
}

// The run's start-test command, always a test (never "Set"), with the current filters. Returns
// whether it went out: btnTestClick disables "Test" exactly when the reply has a handler.
bool SendQAStartTest(TfrmMain& window) {
    window.SetMode = 0;
    window.btnTest->setEnabled(true);
    window.btnTestClick();
    return window.btnTest->testAttribute(Qt::WA_ForceDisabled);
}

// A read-results request of the run (a next page or a repeat) from the current filter. While it
// is out, Pending lets the timer's watchdog give up on it, counting from now.
std::uint16_t SendQAResultsRequest(TfrmMain& window) {
    ResultsSession& session = window.Session();
    session.SetPending(true);
    session.SetCountdown(0);
    const std::uint16_t transaction = window.RequestResults();
    if (transaction == 0) session.SetPending(false);  // nothing is out to wait for
    return transaction;
}

// Appends an empty line and then `line`. An empty memo gets its empty line too (appending to
// it would fill its one empty line instead), so the line always stands apart.
void AppendEndLine(QPlainTextEdit* memo, const std::string& line) {
    const QString text = QString::fromStdString(line);
    if (memo->document()->isEmpty()) {
        memo->setPlainText(QStringLiteral("\n") + text);
    } else {
        memo->appendPlainText(QString());
        memo->appendPlainText(text);
    }
}

// Ends the run with a line under the report.
void TerminateRun(TfrmMain& window, const std::string& line) {
    AppendEndLine(window.mmoResults, line);
    window.StopQATest();
    Messages().Beep();
}

// The last report of a run is always logged; the reports of the cycles before it under
// "Log All", or under "Log Faults Only" when they hold a fault.
void LogQAReport(TfrmMain& window, int faults) {
    if (!window.Session().Logging()) return;
    if (!window.Qa().Active() || window.Session().ModeLogs(faults)) window.AppendResultsToLog();
}

void QAResetReply(TfrmMain& window, const DeviceReply& reply, std::uint32_t run) {
    if (!window.Qa().IsCurrent(run)) return;
    if (reply.outcome == ReplyOutcome::NoReply) {
        Messages().Beep();
        ShowMessageAt(&window, MessageKind::Error, NoAnswerText(), kButtonOk, 110, 50);
        window.StopQATest();
    } else if (reply.outcome == ReplyOutcome::ErrorStatus) {
        // The run stays started, with no test, until the engineer presses "Stop Test".
        ShowMessageAt(&window, MessageKind::Warning, ErrorStatusText(reply.status), kButtonOk, 115,
                      50);
    } else if (!SendQAStartTest(window)) {
        TerminateRun(window, FormatQANotSentLine(QACommand::StartTest));
        LogQAReport(window, 0);
    }
}

void QAStartTestReply(TfrmMain& window, const DeviceReply& reply, std::uint32_t run) {
    if (!window.Qa().Active()) {
        window.btnTest->setEnabled(true);
        return;
    }
    // During a later run "Test" is held by that run's own start-test request.
    if (!window.Qa().IsCurrent(run)) return;
    window.btnTest->setEnabled(true);
    if (reply.Ok()) {
        // The Device has queued the test: count one update period down to reading its results.
        window.tmrUpdate->start();
        window.Session().ShowCountdownOf(window.Session().UpdatePeriod());
        window.ShowDebugCounters();
        return;
    }
    if (reply.outcome == ReplyOutcome::ErrorStatus) {
        TerminateRun(window, FormatQAErrorStatusLine(QACommand::StartTest, reply.status));
    } else if (window.Qa().TakeRetry()) {
        window.Session().CountMissed(false);
        if (SendQAStartTest(window)) return;
        // The retry never went out: that, not the Device, ends the run.
        TerminateRun(window, FormatQANotSentLine(QACommand::StartTest));
    } else {
        TerminateRun(window, FormatQANoAnswerLine(QACommand::StartTest));
    }
    LogQAReport(window, 0);
}

void QAResultsReply(TfrmMain& window, const DeviceReply& reply, std::uint32_t run) {
    // Any reply lets the box draw again, a late one of a stopped run included.
    ReportRedrawHold redraws(window.mmoResults);
    if (!window.Qa().Active()) {
        // Pending was cleared by the stop and may by now belong to automatic updates.
        window.btnTestResults->setEnabled(true);
        return;
    }
    // A read of an earlier run: Pending, "Get Results" and the timer belong to this run.
    if (!window.Qa().IsCurrent(run)) return;
    ResultsSession& session = window.Session();
    session.SetPending(false);

    if (reply.outcome == ReplyOutcome::NoReply) {
        if (window.Qa().TakeRetry() && SendQAResultsRequest(window) != 0) {
            redraws.KeepForNextPage();
            return;
        }
        TerminateRun(window, FormatQANoAnswerLine(QACommand::ReadResults));
    } else if (reply.outcome == ReplyOutcome::ErrorStatus) {
        TerminateRun(window, FormatQAErrorStatusLine(QACommand::ReadResults, reply.status));
    } else {
        const ResultsPage page =
            ParseResultsPage(reply.payload.data(), static_cast<int>(reply.payload.size()));
        if (page.header.TestActive()) {
            // Nothing to print yet; "Get Results" stays disabled until the results are in.
            window.lblTestActive->show();
            session.ShowCountdownOf(kTestActiveRetrySeconds);
            window.ShowDebugCounters();
            return;
        }
        const std::uint16_t startIndex = session.StartIndex();
        const RenderedQAPage out = RenderQAResultsPage(
            page, startIndex, reply.moreFollows, window.mmTrackStatistics->isChecked(),
            session.Stats(), ZavAddressLookUp(window.Assignments()));
        if (out.clearMemo) window.mmoResults->clear();
        for (const std::string& line : out.lines)
            window.mmoResults->appendPlainText(QString::fromStdString(line));
        session.AddSetFaults(out.faults);
        window.Qa().AddModuleFaults(out.moduleFaults, startIndex == 0);
        window.Qa().ResetRetries();
        window.ResultSets().AddPage(startIndex, page);

        // A page that brought no record ends the set: asking again from the same index could
        // go on for ever.
        if (out.moreFollows && out.recordsPrinted > 0) {
            session.SetStartIndex(static_cast<std::uint16_t>(startIndex + out.recordsPrinted));
            if (SendQAResultsRequest(window) != 0) {  // the next page's reply carries on
                redraws.KeepForNextPage();
                return;
            }
        }
        window.StampResultsRead();
        window.ResultSets().FinishSet(ResultSetSource::Qa, std::chrono::system_clock::now());
        session.Stats().LastSerial = page.header.serialWord;
        window.Qa().SetTestsRan(page.header.testsRan);
        if (window.Qa().Finished(page.header.testsRan)) {
            AppendEndLine(window.mmoResults, FormatQASummary(window.Qa().ModuleFaults()));
            window.StopQATest();
            Messages().Beep();
        }
    }

    if (window.Qa().Active()) {
        window.Qa().ResetRetries();
        if (SendQAStartTest(window)) {
            // As in the first cycle, the countdown runs from the Device's answer: a timer left
            // running could read results, and start yet another test, while this one is still
            // unanswered.
            window.tmrUpdate->stop();
            session.ShowCountdownOf(session.UpdatePeriod());
        } else {
            TerminateRun(window, FormatQANotSentLine(QACommand::StartTest));
        }
    }
    if (!window.Qa().Active()) window.tmrUpdate->stop();
    window.ShowDebugCounters();
    LogQAReport(window, session.SetFaults());
    window.btnTestResults->setEnabled(true);
}

void SetStartButton(TfrmMain& window, bool running) {
    window.btnStartQAT->setText(running ? QStringLiteral("Stop Test")
                                        : QStringLiteral("Start Test"));
    QFont font = window.btnStartQAT->font();
    font.setBold(!running);
    window.btnStartQAT->setFont(font);
    window.btnStartQAT->setToolTip(running ? QStringLiteral("Stop Quality Assurance Test")
                                           : QStringLiteral("Start Quality Assurance Test"));
}

}  // namespace

void TfrmMain::btnStartQATClick(QObject* sender) {
    // Without a sender (window creation) this only puts the controls in their idle state.
    if (qa_.Active() || sender == nullptr) {
        StopQATest();
        return;
    }
    if (const AssignmentAccess* assignments = Assignments();
        assignments != nullptr && !assignments->IsSynced() &&
        ShowMessageAt(this, MessageKind::Warning,
                      QStringLiteral("ZAV Assignments have been modified\nor not uploaded? Start "
                                     "test Anyway?"),
                      kButtonYes | kButtonNo, 124, 60) != kButtonYes)
        return;

    const std::uint32_t run = qa_.Start();
    SetStartButton(*this, true);
    status_->ShowQaProgress(qa_.Cycle(), qa_.Cycles(), -1);
    gbxTest->setEnabled(false);
    // The button is only enabled while automatic updates are off, so this only makes sure.
    cbxAutoUpdate->setChecked(false);
    cbxAutoUpdate->setEnabled(false);
    ResetStatistics();
    mmoResults->clear();

    const ReplyCallback handler = [this, run](const DeviceReply& reply) {
        QAResetReply(*this, reply, run);
    };
    if (SendAndAwait(DeviceAddress, kResetResultsAwaited, {}, this, handler) != kNotSent) return;
    // Nothing went out, so no answer will ever move the run on: say so and stay idle.
    StopQATest();
    Messages().Beep();
    ShowMessageAt(this, MessageKind::Error,
                  QStringLiteral("Could not send the reset results command. QA Test not started."),
                  kButtonOk, 110, 50);
}

void TfrmMain::StopQATest() {
    tmrUpdate->stop();
    // A page of the run may still be out: the box must not wait for its reply to draw again.
    mmoResults->setUpdatesEnabled(true);
    btnTestResults->setEnabled(true);
    btnTest->setEnabled(true);
    gbxTest->setEnabled(true);
    cbxAutoUpdate->setEnabled(true);
    // With the timer stopped no one waits for the run's read any more; left set, the flag
    // would hold back the first automatic update after the run.
    session_.SetPending(false);
    ShowCountdown(-1);  // hidden together with the timer
    ShowDebugCounters();
    qa_.Stop();
    status_->HideQaProgress();
    SetStartButton(*this, false);
}

void TfrmMain::edNumTestsExit() {
    int cycles = qa_.Cycles();
    CommitIntegerInRange(this, edNumTests, cycles, QaCyclesRange());
    qa_.SetCycles(cycles);
}

bool TfrmMain::edNumTestsKeyPress(int key) {
    if (!IsEnterKey(key)) return false;
    edNumTestsExit();
    return true;
}

ReplyCallback TfrmMain::QAStartTestHandler() {
    return [this, run = qa_.RunNumber()](const DeviceReply& reply) {
        QAStartTestReply(*this, reply, run);
    };
}

ReplyCallback TfrmMain::QAResultsHandler() {
    return [this, run = qa_.RunNumber()](const DeviceReply& reply) {
        NoteReplyOutcome(LinkRequest::Results, reply);
        QAResultsReply(*this, reply, run);
    };
}
