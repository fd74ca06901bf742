/*
 * Builds the progress strip and drives its delayed appearance. Report updates the bar and starts a
 * single-shot timer whose timeout shows the widget. Finish stops that timer before hiding, so a
 * transfer that ends within kShowDelayMs never shows the strip.
 */
#include "assign/transfer_progress.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TransferProgress::TransferProgress(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    pbTransfer = new QProgressBar(this);
    pbTransfer->setTextVisible(true);
    // The text says the numbers; centred so that every style shows it inside the bar.
    pbTransfer->setAlignment(Qt::AlignCenter);
    layout->addWidget(pbTransfer, 1);
    btnCancelTransfer = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancelTransfer->setToolTip(QStringLiteral("Stop the transfer"));
    layout->addWidget(btnCancelTransfer);
    showDelay_ = new QTimer(this);
    showDelay_->setSingleShot(true);
    showDelay_->setInterval(kShowDelayMs);
    connect(showDelay_, &QTimer::timeout, this, &QWidget::show);
    hide();
}

void TransferProgress::Report(const QString& text, int value, int maximum) {
    // The range is set before the value, so the value is placed against the current total.
    if (pbTransfer->maximum() != maximum) pbTransfer->setRange(0, maximum);
    pbTransfer->setValue(value);
    pbTransfer->setFormat(text);
    // The isActive check keeps later reports from restarting the timer, so the delay counts from
    // the first report.
    if (isHidden() && !showDelay_->isActive()) showDelay_->start();
}

void TransferProgress::Finish() {
    showDelay_->stop();
    hide();
}
