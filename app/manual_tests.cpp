// Manual tests: "Test" and "Set" on all channels or one channel and branch. The Device answers
// with the serial number the queued test will carry in the results.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "app/Zavtestviewerform.h"
#include "app/device_reply_messages.h"
#include "app/user_messages.h"
#include "core/results/device_requests.h"
#include "protocol/device_request.h"
#include "app/window_helpers.h"

// Focus reaches a button before its click, so the click sees the mode of the button pressed.
void TfrmMain::btnTestEnter() { SetMode = 0; }
void TfrmMain::btnSetEnter() { SetMode = 1; }

void TfrmMain::cbxChanSelect() { cbxBranch->setEnabled(cbxChan->currentIndex() != 0); }

namespace {

// What "Set" is about to overwrite, in the engineer's terms.
QString SetQuestion(const QComboBox* channel, const QComboBox* branch) {
    if (channel->currentIndex() == 0)
        return QStringLiteral(
            "Set replaces the set levels of every unit on all channels with their present "
            "readings.\nSet the levels now?");
    const QString branches = branch->currentIndex() == 0
                                 ? QStringLiteral("all branches")
                                 : QStringLiteral("branch ") + branch->currentText();
    return QStringLiteral(
               "Set replaces the set levels of the units on channel %1, %2 with their "
               "present readings.\nSet the levels now?")
        .arg(channel->currentText(), branches);
}

}  // namespace

void TfrmMain::btnTestClick() {
    // Set overwrites what cannot be read back: it asks first, and a stray Enter answers No.
    if (SetMode == 1 && !qa_.Active() &&
        ShowMessageAt(this, MessageKind::Confirmation, SetQuestion(cbxChan, cbxBranch),
                      kButtonYes | kButtonNo, 124, 60, kButtonNo) != kButtonYes)
        return;
    const StartTestRequest request = BuildStartTest(
        SetMode, cbxReadNotSet->isChecked(), cbxChan->currentIndex(), cbxBranch->currentIndex());
    const std::span<const std::uint8_t> payload(request.payload.data(), request.length);
    // Not sent (nobody would hear the reply): "Test" stays enabled. A QA run's handler carries
    // the run's number.
    const ReplyCallback handler =
        qa_.Active() ? QAStartTestHandler() : Member<&TfrmMain::QueueTestReply>(this);
    if (SendAndAwait(DeviceAddress, *request.command, payload, this, handler) == kNotSent) {
        ShowMessageAt(this, MessageKind::Warning, NotSentText(QStringLiteral("Test")), kButtonOk,
                      100, 50);
        return;
    }
    btnTest->setEnabled(false);
}

void TfrmMain::QueueTestReply(const DeviceReply& reply) {
    if (const auto failure = ReplyFailureOf(reply)) {
        ShowMessageAt(this, failure->kind, failure->text, kButtonOk, 100, 50);
    } else {
        const unsigned serial = reply.payload.size() >= 2 ? le::ReadU16(reply.payload.data()) : 0;
        ShowMessageAt(this, MessageKind::Information,
                      QStringLiteral("Device queued test serial number ") + QString::number(serial),
                      kButtonOk, 100, 50);
    }
    btnTest->setEnabled(true);
}
