// The result log's menu: choosing the file, stopping, the two log modes, and appending the memo.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <string>

#include "app/Zavtestviewerform.h"
#include "app/status_bar.h"
#include "app/user_messages.h"
#include "core/results/result_log.h"

void TfrmMain::mmFileOpenLogClick() {
    const QString path = AskSaveFileOfKind(this, QStringLiteral("Log Results To"),
                                           QStringLiteral("txt"), QStringLiteral("Text Files"));
    if (path.isEmpty()) return;
    if (QFile::exists(path)) {
        const int answer = ShowMessage(
            this, MessageKind::Warning,
            QStringLiteral("Overwrite existing File?\n\nClick \"No\" to append,\nor \"Cancel\""),
            kButtonYes | kButtonNo | kButtonCancel);
        if (answer == kButtonYes)
            QFile::remove(path);  // the first block creates it anew
        else if (answer != kButtonNo)
            return;
    }
    session_.SetLogFileName(path);
    status_->LogStarted(path);
    mmFileOpenLog->setEnabled(false);
    mmFileStopLog->setEnabled(true);
}

void TfrmMain::mmFileStopLogClick() {
    session_.SetLogFileName(QString());
    status_->LogStopped();
    mmFileOpenLog->setEnabled(true);
    mmFileStopLog->setEnabled(false);
}

// The clicked item has inverted its own tick; the modes exclude each other, and both may be off.
void TfrmMain::mmFileLogAllClick() { mmFileFaultsOnly->setChecked(false); }
void TfrmMain::mmFileFaultsOnlyClick() { mmFileLogAll->setChecked(false); }

void TfrmMain::AppendResultsToLog() {
    if (!session_.Logging()) return;
    // The box's "Results read at" line is for the eye only: the log's blocks stay as they were.
    std::string reason;
    if (AppendLogBlock(QFile::encodeName(session_.LogFileName()).toStdString(),
                       LogBlock(ReportText().toStdString()), &reason)) {
        status_->LogWritten();
        return;
    }
    // Logging stays on and the next block tries again. The engineer hears of it once per run of
    // failures; the status bar shows it for as long as it lasts.
    if (status_->LogWriteFailed())
        ShowMessageAt(this, MessageKind::Warning,
                      QStringLiteral("Could not write the result log \"%1\": %2")
                          .arg(QDir::toNativeSeparators(session_.LogFileName()),
                               QString::fromLocal8Bit(reason)),
                      kButtonOk, 100, 50);
}
