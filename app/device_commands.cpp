// Device-level commands of the main window: "Set Time" from the PC's clock and
// "Make Changes Permanent".
#include <QDateTime>

#include "app/Zavtestviewerform.h"
#include "app/device_reply_messages.h"
#include "app/user_messages.h"
#include "core/results/device_requests.h"
#include "core/results/device_time.h"
#include "protocol/device_request.h"
#include "app/window_helpers.h"

namespace {

TfrmMain::LocalDateTime PcClock() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

}  // namespace

void TfrmMain::btnSetTimeClick() {
    const LocalDateTime now = LocalClock ? LocalClock() : PcClock();
    const auto payload = BuildSetTimePayload(
        EncodeDosDateTime(now.year, now.month, now.day, now.hour, now.minute, now.second));
    // The Device does not confirm; only a request that went out can be reported as set.
    if (SendOnly(DeviceAddress, kSetDateTime, payload) == kNotSent) {
        ShowMessageAt(this, MessageKind::Warning,
                      QStringLiteral("Device Date/Time not set: the request could not be sent"),
                      kButtonOk, 100, 50);
        return;
    }
    ShowMessageAt(this, MessageKind::Information, QStringLiteral("Device Date/Time Set"), kButtonOk,
                  100, 50);
}

void TfrmMain::mmMakeChangesPermanentClick() {
    if (ShowMessageAt(this, MessageKind::Confirmation,
                      QStringLiteral("Make Changes to Frame Permanent?"), kButtonYes | kButtonNo,
                      124, 60) != kButtonYes)
        return;
    if (SendAndAwait(DeviceAddress, kMakePermanent, kMakePermanentPayload, this,
                     Member<&TfrmMain::MakePermanentReply>(this)) == kNotSent)
        ShowMessageAt(this, MessageKind::Warning,
                      NotSentText(QStringLiteral("Make Changes Permanent")), kButtonOk, 100, 50);
}

void TfrmMain::MakePermanentReply(const DeviceReply& reply) {
    if (reply.outcome == ReplyOutcome::NoReply)
        ShowMessageAt(this, MessageKind::Error, NoAnswerText(), kButtonOk, 110, 50);
    else if (reply.outcome == ReplyOutcome::ErrorStatus)
        ShowMessageAt(this, MessageKind::Warning, ErrorStatusText(reply.status), kButtonOk, 115,
                      50);
    else
        ShowMessageAt(this, MessageKind::Information,
                      QStringLiteral("Make Permanent Completed OK!"), kButtonOk, 100, 50);
}
