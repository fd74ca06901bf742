// The result log's menu: choosing the file, stopping, the two log modes, and appending the memo.
#include <QAction>
#include <QFile>
#include <QPlainTextEdit>

#include "app/Zavtestviewerform.h"
#include "app/user_messages.h"
#include "core/results/result_log.h"

void TfrmMain::mmFileOpenLogClick() {
    FileDialogRequest request;
    request.title = QStringLiteral("Log Results To");
    request.defaultSuffix = QStringLiteral("txt");
    request.filters = {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")};
    request.owner = this;
    const QString path = Messages().AskSaveFileName(request);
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
    mmFileOpenLog->setEnabled(false);
    mmFileStopLog->setEnabled(true);
}

void TfrmMain::mmFileStopLogClick() {
    session_.SetLogFileName(QString());
    mmFileOpenLog->setEnabled(true);
    mmFileStopLog->setEnabled(false);
}

// The clicked item has inverted its own tick; the modes exclude each other, and both may be off.
void TfrmMain::mmFileLogAllClick() { mmFileFaultsOnly->setChecked(false); }
void TfrmMain::mmFileFaultsOnlyClick() { mmFileLogAll->setChecked(false); }

void TfrmMain::AppendResultsToLog() {
    if (!session_.Logging()) return;
    // A file that cannot be opened is skipped without a word; logging stays on and the next
    // block tries again.
    AppendLogBlock(QFile::encodeName(session_.LogFileName()).toStdString(),
                   LogBlock(mmoResults->toPlainText().toStdString()));
}
