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
#include "app/status_bar.h"
#include "app/integer_field.h"
#include "app/window_helpers.h"

void TfrmMain::cbxAutoUpdateClick() {
    if (cbxAutoUpdate->isChecked()) {
        btnStartQAT->setEnabled(false);  // no QA run during automatic updates
        session_.SetCountdown(1);        // the first request goes out on the next tick
        tmrUpdate->start();
        ShowCountdown(1);
    } else {
        btnStartQAT->setEnabled(true);
        tmrUpdate->stop();
        ShowCountdown(-1);
    }
    ShowDebugCounters();
}

void TfrmMain::edUpdatePeriodExit() {
    int period = session_.UpdatePeriod();
    CommitIntegerInRange(this, edUpdatePeriod, period, UpdatePeriodRange());
    session_.SetUpdatePeriod(period);
}

bool TfrmMain::edUpdatePeriodKeyPress(int key) {
    if (!IsEnterKey(key)) return false;
    edUpdatePeriodExit();
    return true;
}

void TfrmMain::tmrUpdateTimer() {
    switch (session_.Tick()) {
        case ResultsSession::TickAction::Request:
            // A request that did not go out (declined while a ping is pending, or not sendable)
            // has no reply to end it: end it now, so the next period tries again.
            if (StartResultSet() == 0) FinishTimedRequest();
            break;
        case ResultsSession::TickAction::GiveUp: {
            const std::uint16_t givenUp = session_.LastTransaction();
            DispatchReply(DeviceAddress, givenUp, nullptr);
            // The handler normally ends the request. When nothing was waiting under that number,
            // or the handler's own re-send did not go out, no request is outstanding any more:
            // end it here, or the watchdog would count a miss every few ticks for the rest of
            // the run.
            if (session_.LastTransaction() == givenUp || session_.LastTransaction() == 0)
                FinishTimedRequest();
            session_.CountMissed(false);
            break;
        }
        case ResultsSession::TickAction::None: break;
    }
    ShowDebugCounters();
}

void TfrmMain::FinishTimedRequest() { session_.FinishTimedRequest(!lblTestActive->isHidden()); }

void TfrmMain::ShowCountdown(int n) {
    QString text = qa_.Active() ? QStringLiteral("Updating QA Test Results")
                                : QStringLiteral("Updating Scheduled Test Results");
    if (n >= 0) text += QStringLiteral(" in ") + QString::number(n) + QStringLiteral(" sec");
    QPalette palette = lblQATest->palette();
    palette.setColor(QPalette::WindowText, qa_.Active() ? QColor(0, 0, 255) : QColor(0, 0, 0));
    lblQATest->setPalette(palette);
    lblQATest->setText(text);
    lblQATest->setVisible(tmrUpdate->isActive());
    // Every change of a run's countdown comes here, the run's start and stop included.
    if (qa_.Active())
        status_->ShowQaProgress(qa_.Cycle(), qa_.Cycles(), tmrUpdate->isActive() ? n : -1);
    else
        status_->HideQaProgress();
}

void TfrmMain::ShowDebugCounters() {
    lblDebugTimer->setText(QString::number(session_.Countdown()));
    lblDebugPending->setText(session_.Pending() ? QStringLiteral("T") : QStringLiteral("F"));
    lblDebugTmrActive->setText(tmrUpdate->isActive() ? QStringLiteral("Y") : QStringLiteral("N"));
}

void TfrmMain::ShowMissedCount(int count) { lblMissed->setText(QString::number(count)); }

void TfrmMain::FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (button != Qt::LeftButton) return;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (shift) gbxDebug->setVisible(gbxDebug->isHidden());
    if (ctrl && !gbxDebug->isHidden()) session_.CountMissed(true);
    if ((shift || ctrl) && !gbxDebug->isHidden()) ShowDebugCounters();
}
