// The main window's shell: creation and first showing (protocol start-up), exit, the Tables
// menu's window commands, and the routing of focus, key, mouse and frame events to the handlers.
#include "app/Zavtestviewerform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "app/about_box.h"
#include "app/busy_cursor.h"
#include "app/frame_bridge.h"
#include "app/ip_address.h"
#include "app/local_node_id.h"
#include "assign/assignment_access.h"

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    resize(725, 500);
    setMinimumSize(330, 220);
    BuildLayout();
    BuildMenu();
    SetTabOrder();
    FormCreate();
    ConnectShellHandlers();
    ConnectResultsHandlers();
    busyCursor = new BusyCursor(this, this);
}

TfrmMain::~TfrmMain() {
    delete busyCursor;  // restores the cursor before the window's requests are forgotten
    busyCursor = nullptr;
    ForgetRequestsOf(this);
    // Frames still on their way are released by FrameEvent when Qt drops this window's queue.
    SetFrameEventTarget(nullptr);
    qApp->removeEventFilter(this);
}

void TfrmMain::SetAssignmentWindow(QWidget* window, AssignmentAccess* assignments) {
    assignWindow_ = window;
    assignments_ = assignments;
}

void TfrmMain::SetScheduleWindow(QWidget* window) { scheduleWindow_ = window; }

AssignmentAccess* TfrmMain::Assignments() const {
    return assignWindow_ != nullptr ? assignments_ : nullptr;
}

QString TfrmMain::AddressText() const { return FormatIpAddress(DeviceAddress); }

void TfrmMain::SetAddressChangedHandler(std::function<void()> handler) {
    addressChanged_ = std::move(handler);
}

void TfrmMain::FormCreate() {
    UpdateCaption(QString());
    FrameEvent::EventType();  // registered here, not first on the transport's thread
    qApp->installEventFilter(this);
    SetMode = 0;
    btnStartQATClick(nullptr);  // the QA controls' idle state
    ResetStatistics();
}

void TfrmMain::ConnectShellHandlers() {
    connect(btnPing, &QPushButton::clicked, this, &TfrmMain::btnPingClick);
    connect(btnDone, &QPushButton::clicked, this, &TfrmMain::mmFileExitClick);
    connect(mmFileExit, &QAction::triggered, this, &TfrmMain::mmFileExitClick);
    connect(mmEditZAVAssigns, &QAction::triggered, this, &TfrmMain::mmEditZAVAssignsClick);
    connect(EditTestSchdules1, &QAction::triggered, this, &TfrmMain::EditTestSchdules1Click);
    connect(mmShowZAVAssigns, &QAction::triggered, this, &TfrmMain::mmShowZAVAssignsClick);
    connect(mmHelpAbout, &QAction::triggered, this, &TfrmMain::mmHelpAboutClick);
}

void TfrmMain::mmHelpAboutClick() { ShowAboutBox(this); }

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmMain::FormShow() {
    // The default address becomes DeviceAddress (which starts at 0, so this always counts as a
    // change: the assignment table is marked not synced and the location cleared).
    edIpAddr->setModified(true);
    edIpAddrExit();

    InitRequestTable();
    InitFramePool(ForwardToWindow);
    SetFrameEventTarget(this);
    SetWindowPoster(PostFrameToWindow);
    // A transport that fails to open leaves every later send returning 0; nothing is shown.
    OpenDeviceLink(1, 0);
    SetLocalNodeId(ComputeLocalNodeId(DeviceLinkHandle(), HostAddressLastOctet()));

    edUpdatePeriod->setModified(true);
    edUpdatePeriodExit();
    edNumTests->setModified(true);
    edNumTestsExit();
}

namespace {

// Unsaved assignment edits are saved or let go before the console ends; false: it stays.
bool AssignmentEditsResolved(AssignmentAccess* assignments) {
    return assignments == nullptr || assignments->ResolveUnsavedEdits();
}

}  // namespace

void TfrmMain::mmFileExitClick() {
    if (!AssignmentEditsResolved(Assignments())) return;
    // Pending requests are abandoned; their replies, if any, are dropped with the process.
    tmrUpdate->stop();
    QCoreApplication::quit();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, as Exit does, even while other windows are open.
    if (!AssignmentEditsResolved(Assignments())) {
        event->ignore();
        return;
    }
    event->accept();
    tmrUpdate->stop();
    QCoreApplication::quit();
}

namespace {

void ShowAndRaise(QWidget* window) {
    if (window == nullptr) return;
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

void TfrmMain::mmEditZAVAssignsClick() { ShowAndRaise(assignWindow_); }

void TfrmMain::EditTestSchdules1Click() { ShowAndRaise(scheduleWindow_); }

void TfrmMain::mmShowZAVAssignsClick() {
    mmoResults->clear();
    const AssignmentAccess* assignments = Assignments();
    if (assignments == nullptr) return;
    QStringList lines;
    assignments->WriteAssignmentListing(lines);
    mmoResults->setPlainText(lines.join(QLatin1Char('\n')));
    if (session_.Logging()) AppendResultsToLog();
}

// ---- event routing ----

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == FrameEvent::EventType()) {
        ProcessFrame(static_cast<FrameEvent*>(event)->Take());
        return true;
    }
    switch (type) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: return RouteFocusEvent(watched, event);
        case QEvent::KeyPress: return RouteKeyPress(watched, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonRelease:
            return RouteMouseRelease(watched, static_cast<QMouseEvent*>(event));
        default: return false;
    }
}

bool TfrmMain::RouteFocusEvent(QObject* watched, QEvent* event) {
    // Only focus moving between controls of this window counts: the window losing activation
    // (another window, a message box) or a popup opening is not leaving the field.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    if (event->type() == QEvent::FocusOut) {
        if (watched == edIpAddr)
            edIpAddrExit();
        else if (watched == edUpdatePeriod)
            edUpdatePeriodExit();
        else if (watched == edNumTests)
            edNumTestsExit();
    } else {
        if (watched == btnTest)
            btnTestEnter();
        else if (watched == btnSet)
            btnSetEnter();
    }
    return false;
}

bool TfrmMain::RouteKeyPress(QObject* watched, QKeyEvent* event) {
    if (watched == edIpAddr) return edIpAddrKeyPress(event->key());
    if (watched == edUpdatePeriod) return edUpdatePeriodKeyPress(event->key());
    if (watched == edNumTests) return edNumTestsKeyPress(event->key());
    return false;
}

bool TfrmMain::RouteMouseRelease(QObject* watched, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != gbxDebug && !backgroundWidgets_.contains(widget)))
        return false;
    // A release over a control inside reaches its parents too, as the control passes it on;
    // only one on the bare background counts.
    if (widget->childAt(event->position().toPoint()) != nullptr) return false;
    // Consumed: handed on to the parents, the release would count a second time there (over
    // the very spot a hidden debug group has just left).
    FormMouseUp(event->button(), event->modifiers());
    return true;
}
