// The assignment window's Upload and Download: one block request at a time, each reply asking
// for the next, with the buttons of both group boxes disabled until the transfer ends.
#include <QCheckBox>

#include "app/device_reply_messages.h"
#include "assign/Zavassignform.h"
#include "protocol/device_request.h"

namespace {

constexpr int kMessageLeft = 100;
constexpr int kMessageUp = 50;

}  // namespace

void TfrmZavAssign::btnUploadClick() {
    if (!ConfirmDiscardEdits()) return;
    if (TransferRunning()) return;
    ResetRecords();
    BeginUpload(upload_);
    if (RequestUploadBlock() != 0) {
        transfer_ = Transfer::Upload;
        EnableTableControls(false);
    } else {
        RefreshGrid();  // the table is empty now, and so is the grid
        ShowPlaced(MessageKind::Warning, NotSentText(QStringLiteral("Upload")), kButtonOk,
                   kMessageLeft, kMessageUp);
    }
}

std::uint16_t TfrmZavAssign::RequestUploadBlock() {
    // Not sent when the reply could reach no handler: the transfer would run for ever.
    return SendAndAwait(CurrentDevice(), kReadAssignmentBlock, UploadRequestPayload(upload_), this,
                        Member<&TfrmZavAssign::OnUploadReply>(this));
}

void TfrmZavAssign::OnUploadReply(const DeviceReply& reply) {
    if (transfer_ != Transfer::Upload) return;
    MessageKind kind = MessageKind::Error;
    QString message;
    if (const auto failure = ReplyFailureOf(reply)) {
        kind = failure->kind;
        message = failure->text;
    } else if (reply.outcome == ReplyOutcome::Ok) {  // a short reply ends the upload unsynced
        const std::optional<bool> more =
            StoreUploadBlock(Table, upload_, reply.payload.data(),
                             static_cast<int>(reply.payload.size()), reply.moreFollows);
        if (more && *more) {
            if (RequestUploadBlock() != 0) return;  // the next reply carries on
            // Not all of the Device's table came: the window must not claim to match it.
            message = QStringLiteral(
                "Upload incomplete: the rest of the table could not be requested from the "
                "device.");
        } else if (more) {
            SetSynced(true);
        }
    }
    FinishUpload();
    if (!message.isEmpty()) ShowPlaced(kind, message, kButtonOk, kMessageLeft, kMessageUp);
}

void TfrmZavAssign::FinishUpload() {
    transfer_ = Transfer::None;
    Table.count = UploadedRecordCount(Table, cbxShowAll->isChecked());
    ReattachDescriptions();
    RefreshGrid();
    EnableTableControls(true);
}

void TfrmZavAssign::btnDownloadClick() {
    if (TransferRunning()) return;
    if (CheckAssignments() == 0) return;
    // The empty record ends the list for the Device.
    if (Table.count < kAssignmentSlots) Table.records[Table.count] = AssignmentRecord{};
    download_.nextOffset = 0;
    download_.blockLength = 0;
    if (RequestDownloadBlock() != 0) {
        transfer_ = Transfer::Download;
        EnableTableControls(false);
    } else if (download_.nextOffset < DownloadTotalBytes(Table.count, cbxShowAll->isChecked())) {
        // Something was left to send, so the first block was refused, not the table empty.
        ShowPlaced(MessageKind::Warning, NotSentText(QStringLiteral("Download")), kButtonOk,
                   kMessageLeft, kMessageUp);
    }
}

std::uint16_t TfrmZavAssign::RequestDownloadBlock() {
    if (!NextDownloadBlock(Table, download_, cbxShowAll->isChecked())) {
        SetSynced(true);
        return 0;
    }
    return SendAndAwait(CurrentDevice(), kWriteAssignmentBlock, DownloadRequestPayload(download_),
                        this, Member<&TfrmZavAssign::OnDownloadReply>(this));
}

void TfrmZavAssign::OnDownloadReply(const DeviceReply& reply) {
    if (transfer_ != Transfer::Download) return;
    MessageKind kind = MessageKind::Error;
    QString message;
    if (const auto failure = ReplyFailureOf(reply)) {
        kind = failure->kind;
        message = failure->text;
    } else {
        download_.nextOffset =
            static_cast<std::uint16_t>(download_.nextOffset + download_.blockLength);
        if (RequestDownloadBlock() != 0) return;  // the next reply carries on
        if (download_.nextOffset >= DownloadTotalBytes(Table.count, cbxShowAll->isChecked())) {
            kind = MessageKind::Information;
            message = QStringLiteral("Table successfully downloaded");
        } else {
            // The Device holds only part of the new table.
            message = QStringLiteral(
                "Download incomplete: the rest of the table could not be sent to the device.");
        }
    }
    transfer_ = Transfer::None;
    EnableTableControls(true);
    ShowPlaced(kind, message, kButtonOk, kMessageLeft, kMessageUp);
}
