// Manual tests: "Test" and "Set" on all channels or one channel and branch. The Device answers
// with the serial number the queued test will carry in the results.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "app/Zavtestviewerform.h"
#include "app/user_messages.h"
#include "core/results/device_requests.h"
#include "results/window_helpers.h"

// Focus reaches a button before its click, so the click sees the mode of the button pressed.
void TfrmMain::btnTestEnter() { SetMode = 0; }
void TfrmMain::btnSetEnter() { SetMode = 1; }

void TfrmMain::cbxChanSelect() { cbxBranch->setEnabled(cbxChan->currentIndex() != 0); }

void TfrmMain::btnTestClick() {
    const StartTestRequest request = BuildStartTest(SetMode, cbxReadNotSet->isChecked(),
                                                    cbxChan->currentIndex(),
                                                    cbxBranch->currentIndex());
    const std::uint16_t transaction =
        SendDeviceRequest(kTargetTests, 0, request.code, kFlagReplyExpected, DeviceAddress,
                          request.length, request.payload.data());
    if (transaction == 0) return;
    // With the request table full the reply would be dropped and nothing would enable "Test"
    // again, so it stays enabled. A QA run's request carries the run's number.
    const ReplyContext run = QARunContext();
    if (RegisterReplyHandler(DeviceAddress, QATestActive ? OnStartTestReply : OnQueueTestReply,
                             transaction, QATestActive ? &run : nullptr) != 0)
        return;
    btnTest->setEnabled(false);
}

void TfrmMain::OnQueueTestReply(DeviceFrame* frame, ReplyContext&) {
    if (frmMain) frmMain->QueueTestReply(frame);
}

void TfrmMain::QueueTestReply(DeviceFrame* frame) {
    if (frame == nullptr) {
        ShowMessageAt(this, MessageKind::Error, NoAnswerText(), kButtonOk, 100, 50);
    } else if (frame->status != 0) {
        ShowMessageAt(this, MessageKind::Warning, ErrorStatusText(frame->status), kButtonOk, 100,
                      50);
    } else {
        const unsigned serial = PayloadLength(*frame) >= 2 ? ReadU16(frame->payload) : 0;
        ShowMessageAt(this, MessageKind::Information,
                      QStringLiteral("Device queued test serial number ") +
                          QString::number(serial),
                      kButtonOk, 100, 50);
    }
    btnTest->setEnabled(true);
}
