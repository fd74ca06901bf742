// The Traffic Monitor: a live table of every datagram the console's links send and receive,
// drained from a capture ring on a timer, with filters, pause, clear and saving as pcap.
#pragma once

#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "monitor/traffic_model.h"
#include "transport/capture.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

class TrafficMonitorWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 100;

    // Reads ring from the records added from now on; the ring is not enabled here.
    TrafficMonitorWindow(std::shared_ptr<CaptureRing> ring, int replyTimeoutMs,
                         QWidget* parent = nullptr);
    ~TrafficMonitorWindow() override;

    // Drains the ring into the table; the timer calls it, tests may too.
    void Poll();
    void SaveAsPcap();
    void ClearRows();

    const TrafficModel& Model() const { return *model_; }
    const TrafficFilter& Filter() const { return *filter_; }
    QComboBox* CommandFilter() const { return cbxCommand_; }
    QComboBox* DirectionFilter() const { return cbxDirection_; }
    QPushButton* PauseButton() const { return btnPause_; }
    QTableView* Table() const { return table_; }
    QPlainTextEdit* Details() const { return details_; }
    QLabel* CountersLine() const { return lblCounters_; }

private:
    void ShowSelected();
    void UpdateCounters();

    std::shared_ptr<CaptureRing> ring_;
    std::uint64_t nextSequence_ = 0;
    std::vector<CaptureRecord> buffer_;  // one drain's worth, reused
    TrafficTracker tracker_;
    std::vector<std::pair<std::uint64_t, TrafficStatus>> statusChanges_;  // applied per poll
    TrafficModel* model_ = nullptr;
    TrafficFilter* filter_ = nullptr;
    QComboBox* cbxCommand_ = nullptr;
    QComboBox* cbxDirection_ = nullptr;
    QPushButton* btnPause_ = nullptr;
    QPushButton* btnClear_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QTableView* table_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QLabel* lblCounters_ = nullptr;
    QTimer* timer_ = nullptr;
};

// Opens the process's one Traffic Monitor (turning capture on when it is off) or raises it.
void ShowTrafficMonitor(QWidget* owner);
