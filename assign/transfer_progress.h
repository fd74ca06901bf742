// The assignment window's transfer strip: "Upload: block 3 of 6 (1,344 of 2,688 bytes)" in a
// progress bar, with Cancel beside it. Hidden while no transfer runs.
#pragma once

#include <QString>
#include <QWidget>

class QProgressBar;
class QPushButton;

class TransferProgress final : public QWidget {
public:
    explicit TransferProgress(QWidget* parent = nullptr);

    // Shows the strip (if hidden) with this text and the bar at value of maximum.
    void Report(const QString& text, int value, int maximum);

    QProgressBar* pbTransfer = nullptr;
    QPushButton* btnCancelTransfer = nullptr;
};
