// The assignment window's Upload and Download: one block request at a time, each reply asking
// for the next, with the buttons of both group boxes disabled until the transfer ends.
//
// An upload fills a staging image and replaces the table only when its last block came, so a
// failed or cancelled one leaves the table, grid, descriptions and synced state as they were.
// A download reads the table back when its last block is acknowledged and is synced only when
// every byte sent comes back the same. The strip under the buttons shows the progress and
// cancels.
#include <QCheckBox>
#include <cstring>

#include "app/device_reply_messages.h"
#include "assign/Zavassignform.h"
#include "assign/transfer_progress.h"
#include "core/assign/transfer_report.h"
#include "protocol/device_request.h"

namespace {

constexpr int kMessageLeft = 100;
constexpr int kMessageUp = 50;

QString Lines(const QString& first, const std::string& second) {
    return first + QLatin1Char('\n') + QString::fromStdString(second);
}

QString NotReadBackText() {
    return QStringLiteral(
        "Download not verified: the table could not be read back from the device.");
}

}  // namespace

// ---- upload ----

void TfrmZavAssign::btnUploadClick() {
    if (TransferRunning()) return;
    if (!ConfirmDiscardEdits()) return;
    uploadStaging_.fill(AssignmentRecord{});
    BeginUpload(upload_);
    blocksDone_ = 0;
    lastBlockBytes_ = 0;
    if (RequestUploadBlock() == kNotSent) {
        ShowPlaced(MessageKind::Warning, NotSentText(QStringLiteral("Upload")), kButtonOk,
                   kMessageLeft, kMessageUp);
        return;
    }
    transfer_ = Transfer::Upload;
    EnableTableControls(false);
    ReportUploadProgress("Upload", kAssignmentImageSize);
}

std::uint16_t TfrmZavAssign::RequestUploadBlock() {
    // Not sent when the reply could reach no handler: the transfer would run for ever.
    return SendAndAwait(CurrentDevice(), kReadAssignmentBlock, UploadRequestPayload(upload_), this,
                        Member<&TfrmZavAssign::OnUploadReply>(this));
}

void TfrmZavAssign::OnUploadReply(const DeviceReply& reply) {
    if (transfer_ != Transfer::Upload) return;
    if (const auto failure = ReplyFailureOf(reply)) return FailUpload(failure->kind, failure->text);
    const int before = upload_.nextOffset;
    const std::optional<bool> more =
        reply.Ok() ? StoreUploadBlock(uploadStaging_, upload_, reply.payload.data(),
                                      static_cast<int>(reply.payload.size()), reply.moreFollows)
                   : std::nullopt;
    if (!more)
        return FailUpload(MessageKind::Error,
                          QStringLiteral("Upload failed: the device's reply was too short."));
    ++blocksDone_;
    lastBlockBytes_ = upload_.nextOffset - before;
    if (!*more) return FinishUpload();
    if (RequestUploadBlock() == kNotSent)
        return FailUpload(MessageKind::Error,
                          QStringLiteral("Upload incomplete: the rest of the table could not be "
                                         "requested from the device."));
    ReportUploadProgress("Upload", kAssignmentImageSize);
}

void TfrmZavAssign::FinishUpload() {
    Table.records = uploadStaging_;
    Table.count = UploadedRecordCount(Table, cbxShowAll->isChecked());
    ReattachDescriptions();
    SetSynced(true);
    RefreshGrid();  // once per upload: the grid changes only here
    EndTransfer(MessageKind::Information, {});
}

void TfrmZavAssign::FailUpload(MessageKind kind, const QString& cause) {
    EndTransfer(kind, Lines(cause, UploadArrivedText(upload_.nextOffset)));
}

// ---- download and its read-back ----

void TfrmZavAssign::btnDownloadClick() {
    if (TransferRunning()) return;
    if (CheckAssignments() == 0) return;
    // The empty record ends the list for the Device.
    if (Table.count < kAssignmentSlots) Table.records[Table.count] = AssignmentRecord{};
    // Edits typed in the grid while the blocks go out belong to the next download.
    downloadSent_ = Table.records;
    downloadCount_ = Table.count;
    downloadTotal_ = DownloadTotalBytes(Table.count, cbxShowAll->isChecked());
    download_.nextOffset = 0;
    download_.blockLength = 0;
    blocksDone_ = 0;
    if (RequestDownloadBlock() == kNotSent) {
        ShowPlaced(MessageKind::Warning, NotSentText(QStringLiteral("Download")), kButtonOk,
                   kMessageLeft, kMessageUp);
        return;
    }
    transfer_ = Transfer::Download;
    EnableTableControls(false);
    ReportDownloadProgress();
}

std::uint16_t TfrmZavAssign::RequestDownloadBlock() {
    if (!NextDownloadBlock(downloadSent_, downloadTotal_, download_)) return kNotSent;
    return SendAndAwait(CurrentDevice(), kWriteAssignmentBlock, DownloadRequestPayload(download_),
                        this, Member<&TfrmZavAssign::OnDownloadReply>(this));
}

void TfrmZavAssign::OnDownloadReply(const DeviceReply& reply) {
    if (transfer_ != Transfer::Download) return;
    // A failed block leaves the synced state as it was.
    if (const auto failure = ReplyFailureOf(reply))
        return EndTransfer(failure->kind, failure->text);
    download_.nextOffset = static_cast<std::uint16_t>(download_.nextOffset + download_.blockLength);
    ++blocksDone_;
    if (download_.nextOffset < downloadTotal_) {
        if (RequestDownloadBlock() == kNotSent)
            return EndTransfer(MessageKind::Error,
                               QStringLiteral("Download incomplete: the rest of the table could "
                                              "not be sent to the device."));
        return ReportDownloadProgress();
    }
    // Every block acknowledged: read back what was sent.
    transfer_ = Transfer::Verify;
    uploadStaging_.fill(AssignmentRecord{});
    upload_.nextOffset = 0;
    upload_.remaining = static_cast<std::uint16_t>(downloadTotal_);
    blocksDone_ = 0;
    lastBlockBytes_ = 0;
    if (RequestVerifyBlock() == kNotSent) {
        SetSynced(false);
        return EndTransfer(MessageKind::Error, NotReadBackText());
    }
    ReportUploadProgress("Verify", downloadTotal_);
}

std::uint16_t TfrmZavAssign::RequestVerifyBlock() {
    return SendAndAwait(CurrentDevice(), kReadAssignmentBlock, UploadRequestPayload(upload_), this,
                        Member<&TfrmZavAssign::OnVerifyReply>(this));
}

void TfrmZavAssign::OnVerifyReply(const DeviceReply& reply) {
    if (transfer_ != Transfer::Verify) return;
    MessageKind kind = MessageKind::Error;
    QString message;
    const int before = upload_.nextOffset;
    if (const auto failure = ReplyFailureOf(reply)) {
        kind = failure->kind;
        message = failure->text + QLatin1Char('\n') + NotReadBackText();
    } else if (const std::optional<bool> more =
                   reply.Ok()
                       ? StoreUploadBlock(uploadStaging_, upload_, reply.payload.data(),
                                          static_cast<int>(reply.payload.size()), reply.moreFollows)
                       : std::nullopt;
               !more) {
        message = NotReadBackText();
    } else if (upload_.nextOffset < downloadTotal_) {
        ++blocksDone_;
        lastBlockBytes_ = upload_.nextOffset - before;
        // A Device that stops short of what was asked has not shown its whole table.
        if (*more && RequestVerifyBlock() != kNotSent)
            return ReportUploadProgress("Verify", downloadTotal_);
        message = NotReadBackText();
    } else if (const auto mismatch = FirstMismatch(downloadSent_, uploadStaging_, downloadTotal_)) {
        message = QString::fromStdString(MismatchText(*mismatch, downloadCount_));
    } else {
        // A grid edit made during the transfer is not on the Device.
        SetSynced(Table.count == downloadCount_ &&
                  std::memcmp(Table.Image(), downloadSent_.data(),
                              static_cast<std::size_t>(downloadTotal_)) == 0);
        return EndTransfer(MessageKind::Information,
                           QStringLiteral("Table successfully downloaded\nDownload verified"));
    }
    SetSynced(false);
    EndTransfer(kind, message);
}

// ---- both ----

void TfrmZavAssign::btnCancelTransferClick() {
    const Transfer cancelled = transfer_;
    if (cancelled == Transfer::None) return;
    // The reply still on its way runs nothing.
    ForgetRequestsOf(this);
    if (cancelled == Transfer::Upload) return EndTransfer(MessageKind::Information, {});
    SetSynced(false);
    EndTransfer(MessageKind::Warning,
                cancelled == Transfer::Download
                    ? QStringLiteral("Download cancelled: the device's table may be partly "
                                     "written.")
                    : QStringLiteral("Download cancelled before the table was read back: it is "
                                     "not verified."));
}

void TfrmZavAssign::EndTransfer(MessageKind kind, const QString& message) {
    transfer_ = Transfer::None;
    pnlTransfer->Finish();
    // The box comes before the buttons, so that nothing starts behind it.
    if (!message.isEmpty()) ShowPlaced(kind, message, kButtonOk, kMessageLeft, kMessageUp);
    EnableTableControls(true);
}

void TfrmZavAssign::ReportUploadProgress(const char* operation, int bytesTotal) {
    const int bytesDone = upload_.nextOffset;
    const int blocks = ExpectedUploadBlocks(blocksDone_, bytesDone, bytesTotal, lastBlockBytes_);
    pnlTransfer->Report(QString::fromStdString(TransferProgressText(operation, blocksDone_, blocks,
                                                                    bytesDone, bytesTotal)),
                        bytesDone, bytesTotal);
}

void TfrmZavAssign::ReportDownloadProgress() {
    pnlTransfer->Report(QString::fromStdString(TransferProgressText(
                            "Download", blocksDone_, DownloadBlockCount(downloadTotal_),
                            download_.nextOffset, downloadTotal_)),
                        download_.nextOffset, downloadTotal_);
}
