// Automatic updates: the one-second timer counts down to the next results request, keeps one
// timer-driven request outstanding at a time, and gives up on it when no answer comes.
#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>

#include "app/Zavtestviewerform.h"
#include "results/window_helpers.h"

namespace {

// The transport gives up after the reply time-out; the watchdog allows two seconds more before
// it fails the request itself.
constexpr int kWatchdogLimit = -(kReplyTimeoutMs / 1000 + 2);
// While the Device reports a test in progress it is asked again this often.
constexpr int kTestActiveRetrySeconds = 5;

}  // namespace

void TfrmMain::cbxAutoUpdateClick() {
    if (cbxAutoUpdate->isChecked()) {
        btnStartQAT->setEnabled(false);  // no QA run during automatic updates
        UpdateCountdown = 1;             // the first request goes out on the next tick
        tmrUpdate->start();
        ShowCountdown(1);
    } else {
        btnStartQAT->setEnabled(true);
        tmrUpdate->stop();
        ShowCountdown(-1);
    }
    ShowDebugCounters();
}

void TfrmMain::edUpdatePeriodExit() { CommitIntegerField(edUpdatePeriod, UpdatePeriod); }

bool TfrmMain::edUpdatePeriodKeyPress(int key) {
    if (!IsEnterKey(key)) return false;
    edUpdatePeriodExit();
    return true;
}

void TfrmMain::tmrUpdateTimer() {
    --UpdateCountdown;
    ShowCountdown(UpdateCountdown);
    // At or below 0 rather than exactly 0: a reply later than a short period (or a period below
    // 1) leaves the countdown below 0, and the updates must not stall there for good.
    if (UpdateCountdown <= 0 && !ResultsPending) {
        ResultsPending = true;
        // A request that did not go out (declined while a ping is pending, or not sendable) has
        // no reply to end it: end it now, so the next period tries again.
        if (StartResultSet() == 0) FinishTimedRequest();
    } else if (ResultsPending && UpdateCountdown < kWatchdogLimit) {
        UpdateCountdown = 0;
        const std::uint16_t givenUp = LastResultsTransaction;
        DispatchReply(DeviceAddress, givenUp, nullptr);
        // The handler normally ends the request. When nothing was waiting under that number, or
        // the handler's own re-send did not go out, no request is outstanding any more: end it
        // here, or the watchdog would count a miss every few ticks for the rest of the run.
        if (LastResultsTransaction == givenUp || LastResultsTransaction == 0)
            FinishTimedRequest();
        CountMissed(false);
    }
    ShowDebugCounters();
}

void TfrmMain::FinishTimedRequest() {
    if (!ResultsPending) return;
    // The countdown was 0 when the request went out and kept falling while the reply was
    // awaited: adding the period keeps one period from request to request.
    if (!lblTestActive->isHidden())
        UpdateCountdown = kTestActiveRetrySeconds;
    else
        UpdateCountdown += UpdatePeriod;
    ShowCountdown(UpdateCountdown);
    ResultsPending = false;
}

void TfrmMain::ShowCountdown(int n) {
    QString text = QATestActive ? QStringLiteral("Updating QA Test Results")
                                : QStringLiteral("Updating Scheduled Test Results");
    if (n >= 0) text += QStringLiteral(" in ") + QString::number(n) + QStringLiteral(" sec");
    QPalette palette = lblQATest->palette();
    palette.setColor(QPalette::WindowText, QATestActive ? QColor(0, 0, 255) : QColor(0, 0, 0));
    lblQATest->setPalette(palette);
    lblQATest->setText(text);
    lblQATest->setVisible(tmrUpdate->isActive());
}

void TfrmMain::ShowDebugCounters() {
    lblDebugTimer->setText(QString::number(UpdateCountdown));
    lblDebugPending->setText(ResultsPending ? QStringLiteral("T") : QStringLiteral("F"));
    lblDebugTmrActive->setText(tmrUpdate->isActive() ? QStringLiteral("Y") : QStringLiteral("N"));
}

void TfrmMain::CountMissed(bool reset) {
    MissedCount = reset ? 0 : MissedCount + 1;
    lblMissed->setText(QString::number(MissedCount));
}

void TfrmMain::FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (button != Qt::LeftButton) return;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (shift) gbxDebug->setVisible(gbxDebug->isHidden());
    if (ctrl && !gbxDebug->isHidden()) CountMissed(true);
    if ((shift || ctrl) && !gbxDebug->isHidden()) ShowDebugCounters();
}
