// The main window's status bar: the Device (address, and name and location from its last ping),
// the link (last reply and round trip, or in red how long the Device has been silent), the result
// log (file and state) and, during a QA run, the cycle and the countdown to its next read. The
// rules are in LinkState and LogHealth (core/results); this class keeps them and shows them.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "core/results/link_state.h"
#include "core/results/log_health.h"

class QLabel;
class QStatusBar;

class ConsoleStatusBar : public QObject {
public:
    // Fills `bar` with its sections; the bar owns this object.
    explicit ConsoleStatusBar(QStatusBar* bar);

    // The clock the texts and round trips are taken from; the system's unless a test sets one.
    void SetClock(std::function<LinkInstant()> clock) { clock_ = std::move(clock); }
    LinkInstant Now() const { return clock_(); }
    // "HH:MM:SS" of Now().
    QString NowText() const;

    // ---- the Device ----
    // Another address: its identity and link state are not known yet.
    void DeviceChanged(const QString& addressText);
    void DeviceIdentified(const QString& name, const QString& location);

    // ---- the link ----
    void RequestSent(LinkRequest request);
    void RequestAnswered(LinkRequest request);
    void RequestUnanswered(LinkRequest request);
    const LinkState& Link() const { return link_; }

    // ---- the result log ----
    void LogStarted(const QString& path);
    void LogStopped();
    void LogWritten();
    // True when this failure begins a run of failures (warn the engineer now).
    bool LogWriteFailed();
    const LogHealth& Log() const { return log_; }

    // ---- QA runs ----
    // "Cycle n of m", with ", next read in S sec" while the countdown runs (S at 0 or more).
    void ShowQaProgress(int cycle, int cycles, int countdown);
    void HideQaProgress();

    QLabel* DeviceLabel() const { return device_; }
    QLabel* LinkLabel() const { return linkLabel_; }
    QLabel* LogLabel() const { return logLabel_; }
    QLabel* QaLabel() const { return qa_; }

private:
    void ShowLink();
    void ShowLog();

    std::function<LinkInstant()> clock_;
    QString address_;
    LinkState link_;
    LogHealth log_;
    QString logPath_;
    QLabel* device_ = nullptr;
    QLabel* linkLabel_ = nullptr;
    QLabel* logLabel_ = nullptr;
    QLabel* qa_ = nullptr;
};
