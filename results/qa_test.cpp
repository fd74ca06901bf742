// QA test runs: the idle state of the "QA Test" controls, stopping, the cycle count, and the
// reply handlers of the requests a run sends (reset, start test, read results).
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/Zavtestviewerform.h"
#include "results/window_helpers.h"

void TfrmMain::btnStartQATClick(QObject* sender) {
    // Without a sender (window creation) this only puts the controls in their idle state.
    if (QATestActive || sender == nullptr) StopQATest();
}

void TfrmMain::StopQATest() {
    tmrUpdate->stop();
    btnTestResults->setEnabled(true);
    btnTest->setEnabled(true);
    gbxTest->setEnabled(true);
    cbxAutoUpdate->setEnabled(true);
    ShowCountdown(-1);  // hidden together with the timer
    ShowDebugCounters();
    QATestActive = false;
    btnStartQAT->setText(QStringLiteral("Start Test"));
    QFont font = btnStartQAT->font();
    font.setBold(true);
    btnStartQAT->setFont(font);
    btnStartQAT->setToolTip(QStringLiteral("Start Quality Assurance Test"));
}

void TfrmMain::edNumTestsExit() { CommitIntegerField(edNumTests, QACycles); }

bool TfrmMain::edNumTestsKeyPress(int key) {
    if (!IsEnterKey(key)) return false;
    edNumTestsExit();
    return true;
}

void TfrmMain::OnQAResetReply(DeviceFrame*, ReplyContext&) {}

void TfrmMain::OnStartTestReply(DeviceFrame*, ReplyContext&) {
    if (frmMain) frmMain->btnTest->setEnabled(true);
}

void TfrmMain::OnQAResultsReply(DeviceFrame*, ReplyContext&) {
    TfrmMain* window = frmMain;
    if (window == nullptr) return;
    window->ResultsPending = false;
    window->ShowDebugCounters();
    window->btnTestResults->setEnabled(true);
}
