// The main window: Device address and ping, manual tests, results, automatic updates, QA runs,
// the result log, statistics, Device time. The shell (layout, menu, start-up, event routing,
// address, ping) and the tests-and-results handlers are implemented in app/; the state of the
// results, automatic updates and QA runs, with its rules, lives in results/ (ResultsSession,
// QaRun), owned by this window. The other windows reach it only through DeviceContext.
//
// Event routing (all in eventFilter, installed application-wide at creation):
// - focus leaving edIpAddr / edUpdatePeriod / edNumTests runs its ...Exit handler (not when the
//   whole window loses activation or a popup opens: only focus moves inside the window count);
// - key presses in those fields go to their ...KeyPress handler first, with the Qt::Key code
//   (Enter is Qt::Key_Return or Qt::Key_Enter); a true result swallows the key;
// - focus entering btnTest / btnSet runs btnTestEnter / btnSetEnter;
// - a left-button release on the window's own background or on gbxDebug (not on a control
//   inside them) runs FormMouseUp;
// - frames posted from the transport's thread run ProcessFrame on the window thread.
// Edit fields carry their "edited mark" in QLineEdit::isModified() / setModified().
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "app/device_context.h"
#include "core/results/link_state.h"
#include "core/results/result_set_collector.h"
#include "core/trend/trend_store.h"

#include "protocol/device_protocol.h"
#include "protocol/device_request.h"
#include "results/qa_run.h"
#include "results/results_session.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QCloseEvent;
class QKeyEvent;
class QMouseEvent;

class AssignmentAccess;
class ConsoleStatusBar;
class BusyCursor;

class TfrmMain : public QMainWindow, public DeviceContext, private ResultsSessionView {
    Q_OBJECT

public:
    // Runs FormCreate.
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    static constexpr const char* kTitle = "ZAV Test Viewer - v2.9";

    // ---- the other windows, handed over by main.cpp ----
    // The assignment window and its table; the table is used only while the window exists.
    void SetAssignmentWindow(QWidget* window, AssignmentAccess* assignments);
    void SetScheduleWindow(QWidget* window);
    // The assignment table, or nullptr when there is none.
    AssignmentAccess* Assignments() const;

    // ---- DeviceContext ----
    DeviceAddr Address() const override { return DeviceAddress; }
    QString AddressText() const override;
    QString Location() const override { return DeviceLocation; }
    int ApplyIdentity(const QString& addressText, const QString& locationText) override {
        return ApplyDeviceIdentity(addressText, locationText);
    }
    void SetAddressChangedHandler(std::function<void()> handler) override;

    // ---- Device address, identity and ping ----
    DeviceAddr DeviceAddress = 0;
    QString DeviceLocation;

    void UpdateCaption(const QString& location);
    bool edIpAddrExit();  // false when the address typed was refused (the message says why)
    bool edIpAddrKeyPress(int key);  // true when the key was swallowed
    void btnPingClick();
    // Returns 1 when DeviceAddress changed, plus 2 when the location differs from the previous.
    int ApplyDeviceIdentity(const QString& addressText, const QString& locationText);
    void PingReply(const DeviceReply& reply);

    void FormShow();  // run by showEvent on the first showing only
    void mmFileExitClick();
    void mmEditZAVAssignsClick();
    void EditTestSchdules1Click();
    void mmShowZAVAssignsClick();
    void mmHelpAboutClick();

    // ---- manual tests ----
    int SetMode = 0;  // 0 = Test, 1 = Set
    void btnTestEnter();
    void btnSetEnter();
    void cbxChanSelect();
    void btnTestClick();

    // ---- results, automatic updates, log and statistics: the state and its rules ----
    ResultsSession& Session() { return session_; }
    // ---- QA test cycles: the run's state ----
    QaRun& Qa() { return qa_; }

    // ---- results ----
    void btnTestResultsClick();
    std::uint16_t RequestResults();
    void btnFlushResultsClick();

    // ---- automatic updates ----
    void cbxAutoUpdateClick();
    void edUpdatePeriodExit();
    bool edUpdatePeriodKeyPress(int key);
    void tmrUpdateTimer();
    void ShowCountdown(int n) override;
    void ShowDebugCounters();
    void FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    // ---- QA test cycles ----
    void btnStartQATClick(QObject* sender);
    void StopQATest();
    void edNumTestsExit();
    bool edNumTestsKeyPress(int key);

    // ---- result log ----
    void mmFileOpenLogClick();
    void mmFileStopLogClick();
    void mmFileLogAllClick();
    void mmFileFaultsOnlyClick();
    void AppendResultsToLog();

    // ---- statistics ----
    void mmTrackStatisticsClick();
    void mmResetStatisticsClick();
    void ResetStatistics();

    // ---- export and trend ----
    // Every complete result set (reports and QA cycles) passes through here; the last one is
    // what "Export Results…" writes, and each one feeds the trend store.
    ResultSetCollector& ResultSets() { return resultSets_; }
    const TrendSource& Trend() const { return trend_; }
    void mmFileExportResultsClick();
    void mmToolsTrendClick();

    // ---- Device time and permanent changes ----
    void btnSetTimeClick();
    void mmMakeChangesPermanentClick();

    // ---- controls ----
    // Menu items mmFileLogAll, mmFileFaultsOnly and mmTrackStatistics are checkable QActions.
    // QAction flips its own tick before `triggered` fires, so a handler connected to
    // `triggered` finds the tick already inverted by the click.
    QGroupBox* gbxDevice = nullptr;
    QLabel* lblIpAddr = nullptr;
    QLineEdit* edIpAddr = nullptr;
    QPushButton* btnSetTime = nullptr;
    QPushButton* btnPing = nullptr;
    QGroupBox* gbxFilters = nullptr;
    QComboBox* cbxChan = nullptr;
    QComboBox* cbxBranch = nullptr;
    QGroupBox* gbxTest = nullptr;
    QCheckBox* cbxReadNotSet = nullptr;
    QPushButton* btnTest = nullptr;
    QPushButton* btnSet = nullptr;
    QGroupBox* gbxQATest = nullptr;
    QPushButton* btnStartQAT = nullptr;
    QLineEdit* edNumTests = nullptr;
    QPushButton* btnDone = nullptr;
    QGroupBox* gbxDebug = nullptr;
    QLabel* lblDebugTimer = nullptr;
    QLabel* lblDebugTmrActive = nullptr;
    QLabel* lblDebugPending = nullptr;
    QLabel* lblMissed = nullptr;
    QGroupBox* gbxResults = nullptr;
    QPushButton* btnTestResults = nullptr;
    QPushButton* btnFlushResults = nullptr;
    QCheckBox* cbxAutoUpdate = nullptr;
    QLineEdit* edUpdatePeriod = nullptr;
    QLabel* lblQATest = nullptr;
    QLabel* lblTestActive = nullptr;
    QPlainTextEdit* mmoResults = nullptr;
    QTimer* tmrUpdate = nullptr;

    QMenu* mnuFile = nullptr;
    QMenu* mnuTables = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mmFileOpenLog = nullptr;
    QAction* mmFileStopLog = nullptr;
    QAction* mmFileLogAll = nullptr;
    QAction* mmFileFaultsOnly = nullptr;
    QAction* mmFileExit = nullptr;
    QAction* mmEditZAVAssigns = nullptr;
    QAction* mmShowZAVAssigns = nullptr;
    QAction* EditTestSchdules1 = nullptr;
    QAction* mmTrackStatistics = nullptr;
    QAction* mmResetStatistics = nullptr;
    QAction* mmMakeChangesPermanent = nullptr;
    QAction* mmHelpAbout = nullptr;
    // Device menu: Ping (Ctrl+P), Test (Ctrl+T), Get Results (F5), each greyed with its button.
    QMenu* mnuDevice = nullptr;
    QAction* mmDevicePing = nullptr;
    QAction* mmDeviceTest = nullptr;
    QAction* mmDeviceGetResults = nullptr;
    QAction* mmFileExportResults = nullptr;
    QAction* mmToolsTrend = nullptr;

    // ---- results handlers' entry points ----
    // Local date and time for "Set Time": the PC's clock unless a test installs its own.
    struct LocalDateTime {
        int year, month, day, hour, minute, second;
    };
    LocalDateTime (*LocalClock)() = nullptr;

    // The body of "Get Results", also run by the update timer: a new result set from record 0.
    // Returns the transaction number, 0 when nothing was sent (declined or not sendable).
    std::uint16_t StartResultSet();
    // Reply handlers of "Get Results", "Test"/"Set" and "Make Changes Permanent".
    void TestResultsReply(const DeviceReply& reply);
    void QueueTestReply(const DeviceReply& reply);
    void MakePermanentReply(const DeviceReply& reply);
    // End of a timer-driven results request (reply, failure or none sent); see
    // ResultsSession::FinishTimedRequest.
    void FinishTimedRequest();
    // Requests are never cancelled, so a reply (or time-out) of a stopped run can arrive after
    // "Start Test" began the next one. The run's reply handlers carry its number, and a reply
    // of an earlier run neither moves the current run on nor touches the controls its requests
    // hold.
    // Reply handlers of the current run's start-test and read-results requests.
    ReplyCallback QAStartTestHandler();
    ReplyCallback QAResultsHandler();
    // The busy cursor while a request of this window is awaited (busy_cursor.h).
    BusyCursor* busyCursor = nullptr;

    // ---- status bar ----
    ConsoleStatusBar& Status() const { return *status_; }
    // A reply (or none) to a tracked request: whether the Device still answers.
    void NoteReplyOutcome(LinkRequest request, const DeviceReply& reply);
    // Ends the report in the box with the line "Results read at HH:MM:SS" (the one such line).
    void StampResultsRead();
    // The box's text without that line: what the log is given.
    QString ReportText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Focus leaving a control that greyed itself never lands on a risky one (safe_focus.h).
    bool focusNextPrevChild(bool next) override;

private:
    void FormCreate();
    void BuildLayout();
    void BuildMenu();
    void SetTabOrder();
    void ConnectShellHandlers();
    // Wires the tests-and-results controls to their handlers (connect_results.cpp).
    void ConnectResultsHandlers();
    // File > "Export Results…" and Tools > "Trend…", and the trend store's feed
    // (export_and_trend.cpp).
    void BuildExportAndTrend(QMenu* tools);
    // ResultsSessionView
    void ShowMissedCount(int count) override;
    bool RouteFocusEvent(QObject* watched, QEvent* event);
    bool RouteKeyPress(QObject* watched, QKeyEvent* event);
    bool RouteMouseRelease(QObject* watched, QMouseEvent* event);

    // Widgets that only arrange controls: a release on their bare background counts as a
    // release on the window itself.
    QList<QWidget*> backgroundWidgets_;
    bool shown_ = false;
    QPointer<QWidget> assignWindow_;
    AssignmentAccess* assignments_ = nullptr;
    QPointer<QWidget> scheduleWindow_;
    std::function<void()> addressChanged_;
    QaRun qa_;
    ResultsSession session_{*this};
    ConsoleStatusBar* status_ = nullptr;  // owned by the window's QStatusBar
    ResultSetCollector resultSets_;
    TrendStore trend_;
    QPointer<QWidget> trendWindow_;
};
