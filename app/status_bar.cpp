/*
 * Builds the four sections of the status bar and keeps their text in step with the link and the
 * log. Each notification first updates LinkState or LogHealth with Now(). ShowLink or ShowLog then
 * redraws that section from the updated state. The clock defaults to SystemNow: its monotonic part
 * times round trips and its wall-clock part gives the time of day shown. The QA section stays
 * hidden until ShowQaProgress.
 */
#include "app/status_bar.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QStatusBar>
#include <QTime>
#include <QtGlobal>

namespace {

// Pairs a monotonic reading with the local second of the day. The monotonic reading counts
// milliseconds since the first call and is unaffected by changes to the wall clock.
LinkInstant SystemNow() {
    // The static initialiser starts the timer once, at the first call, and every later call reads
    // the same timer.
    static QElapsedTimer steady = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return {std::chrono::milliseconds(steady.elapsed()),
            QTime::currentTime().msecsSinceStartOfDay() / 1000};
}

// Each section is a plain-text label that may shrink to zero width. The stretch factors share out
// the bar's width, so the link section, at 3 against 2, gets the largest share.
QLabel* NewSection(QStatusBar* bar, int stretch) {
    auto* label = new QLabel(bar);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(0);
    bar->addWidget(label, stretch);
    return label;
}

void SetRed(QLabel* label, bool red) {
    QPalette palette = label->palette();
    // The colour is set to black explicitly rather than restored from the style, so a section that
    // stops being red reads black.
    palette.setColor(QPalette::WindowText, red ? QColor(Qt::red) : QColor(Qt::black));
    label->setPalette(palette);
}

}  // namespace

ConsoleStatusBar::ConsoleStatusBar(QStatusBar* bar) : QObject(bar), clock_(SystemNow) {
    // No size grip: the window's own frame resizes it, and the sections keep the whole width.
    bar->setSizeGripEnabled(false);
    device_ = NewSection(bar, 2);
    linkLabel_ = NewSection(bar, 3);
    logLabel_ = NewSection(bar, 2);
    qa_ = NewSection(bar, 2);
    qa_->hide();
    ShowLink();
    ShowLog();
}

QString ConsoleStatusBar::NowText() const {
    return QString::fromStdString(FormatTimeOfDay(Now().secondOfDay));
}

void ConsoleStatusBar::DeviceChanged(const QString& addressText) {
    address_ = addressText;
    // Resetting the link before ShowLink means the new address is never shown with the old
    // Device's reply times.
    link_.Reset();
    device_->setText(address_);
    ShowLink();
}

void ConsoleStatusBar::DeviceIdentified(const QString& name, const QString& location) {
    QString text = address_;
    // Builds e.g. "address, name, location"; an empty name or location is skipped, so no doubled
    // comma appears.
    for (const QString& part : {name, location})
        if (!part.isEmpty()) text += QStringLiteral(", ") + part;
    device_->setText(text);
}

// Only the send time is recorded; the label changes when the answer, or its absence, is reported.
void ConsoleStatusBar::RequestSent(LinkRequest request) { link_.Sent(request, Now()); }

void ConsoleStatusBar::RequestAnswered(LinkRequest request) {
    link_.Answered(request, Now());
    ShowLink();
}

void ConsoleStatusBar::RequestUnanswered(LinkRequest request) {
    link_.Unanswered(request, Now());
    ShowLink();
}

void ConsoleStatusBar::ShowLink() {
    linkLabel_->setText(QString::fromStdString(link_.Text(address_.toStdString())));
    SetRed(linkLabel_, link_.Silent());
}

void ConsoleStatusBar::LogStarted(const QString& path) {
    logPath_ = QDir::toNativeSeparators(path);
    log_.Start(QFileInfo(path).fileName().toStdString());
    ShowLog();
}

void ConsoleStatusBar::LogStopped() {
    logPath_.clear();
    log_.Stop();
    ShowLog();
}

void ConsoleStatusBar::LogWritten() {
    log_.Written();
    ShowLog();
}

bool ConsoleStatusBar::LogWriteFailed() {
    // Whether this failure starts a run of failures is decided by LogHealth from the current
    // second of the day.
    const bool warn = log_.Failed(Now().secondOfDay);
    ShowLog();
    return warn;
}

void ConsoleStatusBar::ShowLog() {
    logLabel_->setText(QString::fromStdString(log_.Text()));
    // The bar shows the file's name; the whole path and the count are a hover away.
    logLabel_->setToolTip(log_.Logging() ? logPath_ + QStringLiteral("\n") +
                                               QString::number(log_.BlocksWritten()) +
                                               QStringLiteral(" reports written")
                                         : QString());
    SetRed(logLabel_, log_.Failing());
}

void ConsoleStatusBar::ShowQaProgress(int cycle, int cycles, int countdown) {
    QString text = QStringLiteral("Cycle %1 of %2").arg(cycle).arg(cycles);
    // A negative countdown drops the countdown part, e.g. (2, 5, -1) gives "Cycle 2 of 5" and (2,
    // 5, 0) gives "Cycle 2 of 5, next read in 0 sec".
    if (countdown >= 0) text += QStringLiteral(", next read in %1 sec").arg(countdown);
    qa_->setText(text);
    qa_->show();
}

void ConsoleStatusBar::HideQaProgress() {
    qa_->clear();
    qa_->hide();
}
