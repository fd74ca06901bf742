// The assignment window's transfer strip: "Upload: block 3 of 6 (1,344 of 2,688 bytes)" in a
// progress bar, with Cancel beside it. Hidden while no transfer runs, and shown only once a
// transfer has taken longer than kShowDelayMs: a quick one on a local network never moves the
// grid (showing the strip lays the window out again and redraws the whole grid).
#pragma once

#include <QString>
#include <QWidget>

class QProgressBar;
class QPushButton;
class QTimer;

class TransferProgress final : public QWidget {
public:
    static constexpr int kShowDelayMs = 300;

    explicit TransferProgress(QWidget* parent = nullptr);

    // Sets this text and the bar at value of maximum; the strip shows kShowDelayMs after the
    // first report of a transfer, if it is still running then.
    void Report(const QString& text, int value, int maximum);
    // The transfer ended: hidden, and not shown later.
    void Finish();

    QProgressBar* pbTransfer = nullptr;
    QPushButton* btnCancelTransfer = nullptr;

private:
    QTimer* showDelay_ = nullptr;
};
