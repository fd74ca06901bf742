// The Device address field, the identity applied from an assignment file, the caption, and the
// ping with its report.
#include <QLineEdit>
#include <QPushButton>

#include "app/Zavtestviewerform.h"
#include "app/device_reply_messages.h"
#include "app/ip_address.h"
#include "app/ping_report.h"
#include "app/status_bar.h"
#include "app/user_messages.h"
#include "protocol/device_request.h"

void TfrmMain::UpdateCaption(const QString& location) {
    setWindowTitle(location.isEmpty() ? QString::fromLatin1(kTitle)
                                      : QString::fromLatin1(kTitle) + " - " + location);
}

bool TfrmMain::edIpAddrExit() {
    if (!edIpAddr->isModified()) return true;
    // The display text keeps the mask's blanks in place, so "1 2" in a group stays "1 2" (not a
    // number) instead of being closed up to 12.
    const AddressCheck check = CheckIpAddress(edIpAddr->displayText());
    // Cleared first: the message box below moves the focus, which must not run this again.
    edIpAddr->setModified(false);
    if (!check.address) {
        // Mending the address (300 as 255) would talk to another Device: keep the one in use.
        edIpAddr->setText(FormatIpAddress(DeviceAddress));
        ShowMessageAt(
            this, MessageKind::Warning,
            check.problem + QStringLiteral(" Each part of the address is a number from 0 to 255; "
                                           "the Device address stays %1.")
                                .arg(FormatIpAddress(DeviceAddress)),
            kButtonOk, 100, 50);
        return false;
    }
    if (*check.address != DeviceAddress) {
        DeviceAddress = *check.address;
        status_->DeviceChanged(FormatIpAddress(DeviceAddress));
        if (addressChanged_) addressChanged_();
        DeviceLocation.clear();
        UpdateCaption(DeviceLocation);
    }
    edIpAddr->setText(FormatIpAddress(DeviceAddress));
    return true;
}

void TfrmMain::NoteReplyOutcome(LinkRequest request, const DeviceReply& reply) {
    if (reply.outcome == ReplyOutcome::NoReply)
        status_->RequestUnanswered(request);
    else
        status_->RequestAnswered(request);
}

bool TfrmMain::edIpAddrKeyPress(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    // A refused address is not pinged: the ping would go to the previous Device.
    if (edIpAddrExit() && btnPing->isEnabled()) btnPingClick();
    return true;
}

int TfrmMain::ApplyDeviceIdentity(const QString& addressText, const QString& locationText) {
    const DeviceAddr previousAddress = DeviceAddress;
    const QString previousLocation = DeviceLocation;
    edIpAddr->setText(addressText);
    edIpAddr->setModified(true);
    edIpAddrExit();
    int changes = 0;
    if (DeviceAddress != previousAddress) changes |= 1;
    if (locationText != previousLocation) changes |= 2;
    DeviceLocation = locationText;
    UpdateCaption(DeviceLocation);
    return changes;
}

void TfrmMain::btnPingClick() {
    const auto payload = PingRequestPayload();
    // Not sent (nobody would hear the reply): "Ping" stays usable.
    if (SendAndAwait(DeviceAddress, kPing, payload, this, Member<&TfrmMain::PingReply>(this)) ==
        kNotSent) {
        ShowMessageAt(this, MessageKind::Warning, NotSentText(QStringLiteral("Ping")), kButtonOk,
                      100, 50);
        return;
    }
    status_->RequestSent(LinkRequest::Ping);
    btnPing->setEnabled(false);
}

void TfrmMain::PingReply(const DeviceReply& reply) {
    NoteReplyOutcome(LinkRequest::Ping, reply);
    if (const auto failure = ReplyFailureOf(reply)) {
        ShowMessageAt(this, failure->kind, failure->text, kButtonOk, 100, 50);
    } else {
        const PingReport report = BuildPingReport(reply.frame->sourceNode, reply.payload.data(),
                                                  static_cast<int>(reply.payload.size()));
        if (report.location) {
            DeviceLocation = *report.location;
            UpdateCaption(DeviceLocation);
        }
        status_->DeviceIdentified(report.name.value_or(QString()),
                                  report.location.value_or(QString()));
        ShowMessageAt(this, MessageKind::Information, report.text, kButtonOk, 170, 100);
    }
    btnPing->setEnabled(true);
    btnPing->setFocus();
}
