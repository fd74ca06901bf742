// Wiring of the tests-and-results controls and menu items to their handlers. Checkable menu items
// have flipped their own tick by the time `triggered` arrives.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "app/Zavtestviewerform.h"
#include "app/safe_focus.h"

void TfrmMain::ConnectResultsHandlers() {
    // Reset Results, Set and Start Test (which resets the results first) change the Device,
    // Exit leaves: a stray Space must not reach them.
    for (QWidget* risky : {static_cast<QWidget*>(btnFlushResults), static_cast<QWidget*>(btnSet),
                           static_cast<QWidget*>(btnStartQAT), static_cast<QWidget*>(btnDone)})
        MarkFocusRisky(risky);
    connect(btnTest, &QPushButton::clicked, this, &TfrmMain::btnTestClick);
    connect(btnSet, &QPushButton::clicked, this, &TfrmMain::btnTestClick);
    connect(cbxChan, &QComboBox::activated, this, &TfrmMain::cbxChanSelect);
    connect(btnTestResults, &QPushButton::clicked, this, &TfrmMain::btnTestResultsClick);
    connect(btnFlushResults, &QPushButton::clicked, this, &TfrmMain::btnFlushResultsClick);
    connect(cbxAutoUpdate, &QCheckBox::clicked, this, &TfrmMain::cbxAutoUpdateClick);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmMain::tmrUpdateTimer);
    connect(btnStartQAT, &QPushButton::clicked, this, [this] { btnStartQATClick(btnStartQAT); });
    connect(btnSetTime, &QPushButton::clicked, this, &TfrmMain::btnSetTimeClick);
    connect(mmFileOpenLog, &QAction::triggered, this, &TfrmMain::mmFileOpenLogClick);
    connect(mmFileStopLog, &QAction::triggered, this, &TfrmMain::mmFileStopLogClick);
    connect(mmFileLogAll, &QAction::triggered, this, &TfrmMain::mmFileLogAllClick);
    connect(mmFileFaultsOnly, &QAction::triggered, this, &TfrmMain::mmFileFaultsOnlyClick);
    // The session keeps the log mode the ticks show, however they change.
    const auto syncLogMode = [this] {
        session_.SetLogMode(mmFileLogAll->isChecked()       ? ResultsSession::LogMode::All
                            : mmFileFaultsOnly->isChecked() ? ResultsSession::LogMode::FaultsOnly
                                                            : ResultsSession::LogMode::Off);
    };
    connect(mmFileLogAll, &QAction::toggled, this, syncLogMode);
    connect(mmFileFaultsOnly, &QAction::toggled, this, syncLogMode);
    syncLogMode();
    connect(mmTrackStatistics, &QAction::triggered, this, &TfrmMain::mmTrackStatisticsClick);
    connect(mmResetStatistics, &QAction::triggered, this, &TfrmMain::mmResetStatisticsClick);
    connect(mmMakeChangesPermanent, &QAction::triggered, this,
            &TfrmMain::mmMakeChangesPermanentClick);
}

bool TfrmMain::focusNextPrevChild(bool next) {
    // Qt asks for the next control when the focused one is disabled under the focus (a button
    // greying itself after its click); that one goes to a safe control instead. Tab and Backtab
    // keep Qt's order.
    QWidget* focused = focusWidget();
    if (focused != nullptr && !focused->isEnabled()) return MoveFocusToSafeControl(focused);
    return QMainWindow::focusNextPrevChild(next);
}
