// The age of the report in the results box: its last line "Results read at HH:MM:SS", set when a
// result set is complete, and the box's text without it, which is what the log file is given.
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/Zavtestviewerform.h"
#include "app/status_bar.h"

namespace {

// Marks the block of the "Results read at" line, so that the log never gets it.
constexpr int kReadAtBlock = 0x5EAD;

// A block's text as QTextDocument::toPlainText gives it.
QString PlainBlockText(const QTextBlock& block) {
    QString text = block.text();
    for (QChar& c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('\n');
        else if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
    }
    return text;
}

}  // namespace

void TfrmMain::StampResultsRead() {
    // One age per box: a line left by an earlier read (above an "Incomplete Response Header"
    // appended to the old report, say) goes.
    QTextDocument* document = mmoResults->document();
    for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
        if (block.userState() != kReadAtBlock) continue;
        const bool first = block.blockNumber() == 0;
        QTextCursor cursor(block);
        cursor.select(QTextCursor::BlockUnderCursor);  // with the break before it, if any
        cursor.removeSelectedText();
        if (first) cursor.deleteChar();   // the first block has none: the break after it goes
        cursor.block().setUserState(-1);  // what is left there is no longer the line
        break;
    }
    mmoResults->appendPlainText(QStringLiteral("Results read at ") + status_->NowText());
    document->lastBlock().setUserState(kReadAtBlock);
}

QString TfrmMain::ReportText() const {
    const QTextDocument* document = mmoResults->document();
    QStringList lines;
    bool stamped = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.userState() == kReadAtBlock)
            stamped = true;
        else
            lines << PlainBlockText(block);
    }
    return stamped ? lines.join(QLatin1Char('\n')) : mmoResults->toPlainText();
}
