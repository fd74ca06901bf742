// The main window's controls, menu and keyboard order: the top row of groups (Device, Filters,
// Manual Tests, QA Test, Exit, the hidden Debug group) and the results group below it, which
// follows the window's size.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Zavtestviewerform.h"
#include "app/action_follows_button.h"
#include "app/flow_layout.h"
#include "app/horizontal_scroll_area.h"
#include "app/status_bar.h"
#include "results/timings.h"
#include "monitor/traffic_monitor_window.h"

namespace {

// The inner margin of every group's layout, the results group included.
constexpr int kGroupMargin = 6;
// The gap between neighbouring controls, and also the page's outer margin; the results toolbar
// uses twice this.
constexpr int kSpacing = 4;

// The group gets its layout afterwards: a grid from NewGroupGrid, or a vertical box for the
// results.
QGroupBox* NewGroup(const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    return group;
}

QGridLayout* NewGroupGrid(QGroupBox* group) {
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(kGroupMargin, kGroupMargin, kGroupMargin, kGroupMargin);
    grid->setHorizontalSpacing(kSpacing);
    grid->setVerticalSpacing(kSpacing);
    return grid;
}

// An edit wide enough for `sample` in the edit's own font, plus its frame.
void FitEditTo(QLineEdit* edit, const QString& sample) {
    const int text = edit->fontMetrics().horizontalAdvance(sample);
    // The width is fixed, so the grid never stretches the edit; the 14 pixels beyond the text
    // cover the frame and inner margins.
    edit->setFixedWidth(text + 14);
}

// A push button as narrow as its caption allows when the row is short of room (Qt's buttons
// otherwise keep a generous minimum width), so the top row fits the window's initial width.
QPushButton* NewButton(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    // The width follows the room the row has; the height stays at the button's own hint.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const int text = button->fontMetrics().horizontalAdvance(caption);
    // The minimum is the text plus 20 pixels, but never under 48: a caption measuring 25 pixels
    // still gets 48, and one measuring 70 gets 90.
    button->setMinimumWidth(std::max(text + 20, 48));
    return button;
}

void SetTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    // A label draws its text in the WindowText role, so this recolours only the caption.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void SetBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// "Courier New" 10 pt when it is installed (or a face standing in for it under that name),
// otherwise the system's fixed-pitch font at 10 pt: the reports are laid out in columns.
QFont ResultsFont() {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    const QFontMetrics metrics(font);
    // Only a fixed-pitch face gives four narrow letters the same width as four wide ones;
    // otherwise the face that was matched is proportional.
    if (metrics.horizontalAdvance(QStringLiteral("iiii")) ==
        metrics.horizontalAdvance(QStringLiteral("WWWW")))
        return font;
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fallback.setPointSize(10);
    return fallback;
}

}  // namespace

// Creates every control the other builders use. BuildMenu ties its Device actions to buttons made
// here, and SetTabOrder lists them, so both need this to have run first.
void TfrmMain::BuildLayout() {
    // The page scrolls up and down as a whole once the window is lower than the controls plus a
    // few lines of results; above that the results group takes all the height there is.
    auto* outer = new QScrollArea(this);
    outer->setFrameShape(QFrame::NoFrame);
    // The scroll area itself never takes focus, so Tab goes straight to the controls inside it.
    outer->setFocusPolicy(Qt::NoFocus);
    // The page is resized with the viewport; the vertical bar scrolls it only when its minimum
    // height exceeds the viewport.
    outer->setWidgetResizable(true);
    // Sideways overflow of the top row is handled by its own strip below, not by the page.
    outer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(outer);
    // The page has no parent until setWidget at the end hands it to the scroll area.
    auto* central = new QWidget;
    auto* page = new QVBoxLayout(central);
    page->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    page->setSpacing(kSpacing);

    // ---- top row ----
    auto* topRow = new QWidget;
    auto* row = new QHBoxLayout(topRow);
    // No margins are needed here: the page's own margins already surround the row.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);

    gbxDevice = NewGroup(QStringLiteral("Device"), topRow);
    {
        auto* grid = NewGroupGrid(gbxDevice);
        lblIpAddr = new QLabel(QStringLiteral("IP Address"), gbxDevice);
        edIpAddr = new QLineEdit(gbxDevice);
        // Four groups of three digit places, dots kept, empty places shown as blanks, so the field
        // reads "127.0  .0  .1  " (Qt's '_' blank character would show "127.0__.0__.1__").
        edIpAddr->setInputMask(QStringLiteral("999.999.999.999; "));
        // Fifteen places: four groups of three digits and three dots.
        edIpAddr->setMaxLength(15);
        // Under the mask, the starting address reads with blank-padded groups, which the address
        // parsers accept because they drop trailing blanks.
        edIpAddr->setText(QStringLiteral("127.0.0.1"));
        // The sample is the mask fully filled, so every place fits.
        FitEditTo(edIpAddr, QStringLiteral("000.000.000.000"));
        lblIpAddr->setBuddy(edIpAddr);
        btnSetTime = NewButton(QStringLiteral("Set Time"), gbxDevice);
        btnPing = NewButton(QStringLiteral("Ping"), gbxDevice);
        grid->addWidget(lblIpAddr, 0, 0);
        grid->addWidget(edIpAddr, 0, 1);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(kSpacing);
        buttons->addWidget(btnSetTime);
        buttons->addWidget(btnPing);
        // The two buttons share a row under the address, spanning both grid columns.
        grid->addLayout(buttons, 1, 0, 1, 2);
    }
    row->addWidget(gbxDevice);

    gbxFilters = NewGroup(QStringLiteral("Filters"), topRow);
    {
        auto* grid = NewGroupGrid(gbxFilters);
        cbxChan = new QComboBox(gbxFilters);
        cbxChan->addItem(QStringLiteral("All"));
        for (int channel = 1; channel <= 16; ++channel) {
            // Odd channels are side A and even ones side B, two to a number: channel 1 shows "1A
            // (1)", 2 shows "1B (2)" and 16 shows "8B (16)". Because "All" is item 0, each item's
            // index equals its channel number.
            const QChar side = channel % 2 ? QLatin1Char('A') : QLatin1Char('B');
            cbxChan->addItem(
                QStringLiteral("%1%2 (%3)").arg((channel + 1) / 2).arg(side).arg(channel));
        }
        cbxBranch = new QComboBox(gbxFilters);
        cbxBranch->addItem(QStringLiteral("All"));
        // As with the channels, each item's index equals its branch number, from 1 to 40.
        for (int branch = 1; branch <= 40; ++branch) cbxBranch->addItem(QString::number(branch));
        cbxBranch->setEnabled(false);  // follows cbxChan, which starts on "All"
        auto* channelLabel = new QLabel(QStringLiteral("Channel"), gbxFilters);
        auto* branchLabel = new QLabel(QStringLiteral("Branch"), gbxFilters);
        channelLabel->setBuddy(cbxChan);
        branchLabel->setBuddy(cbxBranch);
        grid->addWidget(channelLabel, 0, 0);
        grid->addWidget(cbxChan, 0, 1);
        grid->addWidget(branchLabel, 1, 0);
        grid->addWidget(cbxBranch, 1, 1);
    }
    row->addWidget(gbxFilters);

    gbxTest = NewGroup(QStringLiteral("Manual Tests"), topRow);
    {
        auto* grid = NewGroupGrid(gbxTest);
        cbxReadNotSet = new QCheckBox(QStringLiteral("Test Not Set"), gbxTest);
        btnTest = NewButton(QStringLiteral("Test"), gbxTest);
        btnSet = NewButton(QStringLiteral("Set"), gbxTest);
        // The check box spans both columns above the two buttons.
        grid->addWidget(cbxReadNotSet, 0, 0, 1, 2);
        grid->addWidget(btnTest, 1, 0);
        grid->addWidget(btnSet, 1, 1);
    }
    row->addWidget(gbxTest);

    gbxQATest = NewGroup(QStringLiteral("QA Test"), topRow);
    {
        auto* grid = NewGroupGrid(gbxQATest);
        btnStartQAT = NewButton(QStringLiteral("Start Test"), gbxQATest);
        SetBold(btnStartQAT);
        // NewButton measured the caption in the normal font; bold text is wider, so the minimum is
        // taken again, this time without the 48-pixel floor.
        btnStartQAT->setMinimumWidth(
            btnStartQAT->fontMetrics().horizontalAdvance(QStringLiteral("Start Test")) + 20);
        btnStartQAT->setToolTip(QStringLiteral("Start Quality Assurance Test"));
        auto* cyclesLabel = new QLabel(QStringLiteral("Test Cycles"), gbxQATest);
        edNumTests = new QLineEdit(QString::number(kDefaultQaCycles), gbxQATest);
        edNumTests->setToolTip(QStringLiteral("Number of cycles for QA Test to run"));
        // Five places, enough for the largest cycle count, 65535.
        FitEditTo(edNumTests, QStringLiteral("00000"));
        cyclesLabel->setBuddy(edNumTests);
        grid->addWidget(btnStartQAT, 0, 0, 1, 2);
        grid->addWidget(cyclesLabel, 1, 0);
        grid->addWidget(edNumTests, 1, 1);
    }
    row->addWidget(gbxQATest);

    btnDone = NewButton(QStringLiteral("Exit"), topRow);
    // Exit stands outside any group, centred on the row's height rather than stretched to it.
    row->addWidget(btnDone, 0, Qt::AlignVCenter);

    gbxDebug = NewGroup(QStringLiteral("Debug"), topRow);
    {
        auto* grid = NewGroupGrid(gbxDebug);
        lblDebugTimer = new QLabel(QStringLiteral("0"), gbxDebug);
        lblDebugTmrActive = new QLabel(QStringLiteral("0"), gbxDebug);
        lblDebugPending = new QLabel(QStringLiteral("0"), gbxDebug);
        lblMissed = new QLabel(QStringLiteral("0"), gbxDebug);
        // Each grid row holds two caption-value pairs: the caption goes in the given column and
        // its value label just to the right of it.
        const struct {
            const char* caption;
            QLabel* value;
            int row;
            int column;
        } cells[] = {{"Timer", lblDebugTimer, 0, 0},
                     {"Act", lblDebugTmrActive, 0, 2},
                     {"Pnd", lblDebugPending, 1, 0},
                     {"Missed", lblMissed, 1, 2}};
        for (const auto& cell : cells) {
            grid->addWidget(new QLabel(QString::fromLatin1(cell.caption), gbxDebug), cell.row,
                            cell.column);
            grid->addWidget(cell.value, cell.row, cell.column + 1);
        }
        // Hidden widgets take no room in the row, so the Debug group costs no space until it is
        // shown.
        gbxDebug->setVisible(false);
    }
    row->addWidget(gbxDebug);
    // The stretch takes any extra width, keeping the groups packed at the left.
    row->addStretch(1);

    // The strip takes topRow as its content, and it is the strip, not the row, that is placed on
    // the page.
    auto* topStrip = new HorizontalScrollArea(topRow, central);
    page->addWidget(topStrip);

    // ---- results ----
    gbxResults = NewGroup(QStringLiteral("ZAV Test Results"), central);
    // Same margins and spacing as the grids, but in a vertical box, since the toolbar and the text
    // stack.
    auto* results = new QVBoxLayout(gbxResults);
    results->setContentsMargins(kGroupMargin, kGroupMargin, kGroupMargin, kGroupMargin);
    results->setSpacing(kSpacing);

    // The toolbar wraps onto further lines when the group is too narrow for it; each pair of
    // controls that belong together moves as one.
    auto* toolbar = new QWidget(gbxResults);
    auto* tools = new FlowLayout(toolbar, 2 * kSpacing);
    auto* resultButtons = new QWidget(toolbar);
    {
        auto* pair = new QHBoxLayout(resultButtons);
        // No margins, so the pair lines up with the toolbar's other items.
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(kSpacing);
        btnTestResults = NewButton(QStringLiteral("Get Results"), resultButtons);
        btnFlushResults = NewButton(QStringLiteral("Reset Results"), resultButtons);
        pair->addWidget(btnTestResults);
        pair->addWidget(btnFlushResults);
    }
    auto* autoUpdate = new QWidget(toolbar);
    {
        auto* trio = new QHBoxLayout(autoUpdate);
        trio->setContentsMargins(0, 0, 0, 0);
        trio->setSpacing(kSpacing);
        cbxAutoUpdate = new QCheckBox(QStringLiteral("Auto Update"), autoUpdate);
        edUpdatePeriod = new QLineEdit(QString::number(kDefaultUpdatePeriodSeconds), autoUpdate);
        edUpdatePeriod->setToolTip(QStringLiteral("Interval between auto updates/QA Test cycles"));
        FitEditTo(edUpdatePeriod, QStringLiteral("0000"));
        auto* secLabel = new QLabel(QStringLiteral("sec"), autoUpdate);
        secLabel->setBuddy(edUpdatePeriod);
        trio->addWidget(cbxAutoUpdate);
        trio->addWidget(edUpdatePeriod);
        trio->addWidget(secLabel);
    }
    lblQATest = new QLabel(QStringLiteral("Updating QA Test Results in 0 sec"), toolbar);
    SetBold(lblQATest);
    SetTextColour(lblQATest, QColor(0, 0, 255));
    lblQATest->setVisible(false);
    lblTestActive = new QLabel(QStringLiteral("ZAV Test Active"), toolbar);
    SetBold(lblTestActive);
    SetTextColour(lblTestActive, QColor(255, 0, 0));
    // The red "ZAV Test Active" label starts hidden, as does the blue QA countdown.
    lblTestActive->setVisible(false);
    tools->addWidget(resultButtons);
    tools->addWidget(autoUpdate);
    tools->addWidget(lblQATest);
    tools->AddRightAligned(lblTestActive);
    results->addWidget(toolbar);

    mmoResults = new QPlainTextEdit(gbxResults);
    mmoResults->setFont(ResultsFont());
    // No wrapping, so the column layout of the reports stays intact and long lines scroll
    // sideways.
    mmoResults->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Both bars are always shown, so the text area does not change size as results arrive or are
    // cleared.
    mmoResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of entering the box; mmoResults is the last entry
    // in SetTabOrder.
    mmoResults->setTabChangesFocus(true);
    // The results are the Device's: selectable and copyable, never edited by hand.
    mmoResults->setReadOnly(true);
    mmoResults->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Room for five lines plus the horizontal bar and the frame on both sides. With 15-pixel
    // lines, a 17-pixel bar and a 1-pixel frame, that is 75 + 17 + 2 = 94.
    mmoResults->setMinimumHeight(5 * QFontMetrics(mmoResults->font()).lineSpacing() +
                                 mmoResults->horizontalScrollBar()->sizeHint().height() +
                                 2 * mmoResults->frameWidth());
    // Stretch 1 here and on the page below passes all spare height down the chain to the text.
    results->addWidget(mmoResults, 1);
    page->addWidget(gbxResults, 1);
    outer->setWidget(central);

    tmrUpdate = new QTimer(this);
    // The timer is only set up here: its interval is set, but it is not started.
    tmrUpdate->setInterval(kUpdateTickMs);

    // Below the page: the Device, the link, the log and a QA run's progress.
    status_ = new ConsoleStatusBar(statusBar());

    // A release on these counts as a release on the window (its form background).
    backgroundWidgets_ = {this, outer->viewport(), central, topRow, topStrip->viewport()};
}

void TfrmMain::BuildMenu() {
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mmFileOpenLog = mnuFile->addAction(QStringLiteral("&Open Log File"));
    mmFileStopLog = mnuFile->addAction(QStringLiteral("&Stop Logging"));
    // Stop is greyed until a log is opened; the log menu's handlers swap the two items.
    mmFileStopLog->setEnabled(false);
    mnuFile->addSeparator();
    mmFileLogAll = mnuFile->addAction(QStringLiteral("&Log All"));
    mmFileLogAll->setCheckable(true);
    // Faults Only is the starting mode; the log menu's handlers keep the two modes exclusive.
    mmFileLogAll->setChecked(false);
    mmFileFaultsOnly = mnuFile->addAction(QStringLiteral("Log &Faults Only"));
    mmFileFaultsOnly->setCheckable(true);
    mmFileFaultsOnly->setChecked(true);
    mnuFile->addSeparator();
    mmFileExit = mnuFile->addAction(QStringLiteral("&Exit"));

    mnuTables = menuBar()->addMenu(QStringLiteral("&Tables"));
    mmEditZAVAssigns = mnuTables->addAction(QStringLiteral("Edit ZAV &Assignments"));
    mmShowZAVAssigns = mnuTables->addAction(QStringLiteral("&Show ZAV Assignments"));
    mnuTables->addSeparator();
    EditTestSchdules1 = mnuTables->addAction(QStringLiteral("Edit Test Sc&hedules"));
    mnuTables->addSeparator();
    mmTrackStatistics = mnuTables->addAction(QStringLiteral("&Track Statistics"));
    mmTrackStatistics->setCheckable(true);
    // Statistics are tracked from the start.
    mmTrackStatistics->setChecked(true);
    mmResetStatistics = mnuTables->addAction(QStringLiteral("&Reset Statistics"));
    mnuTables->addSeparator();
    mmMakeChangesPermanent = mnuTables->addAction(QStringLiteral("&Make Changes Permanent"));

    // The Device commands used most, with their keys; each is greyed while its button is.
    mnuDevice = menuBar()->addMenu(QStringLiteral("&Device"));
    mmDevicePing = mnuDevice->addAction(QStringLiteral("&Ping"));
    mmDevicePing->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mmDeviceTest = mnuDevice->addAction(QStringLiteral("&Test"));
    mmDeviceTest->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    mmDeviceGetResults = mnuDevice->addAction(QStringLiteral("&Get Results"));
    mmDeviceGetResults->setShortcut(QKeySequence(Qt::Key_F5));
    MakeActionFollowButton(mmDevicePing, btnPing);
    MakeActionFollowButton(mmDeviceTest, btnTest);
    MakeActionFollowButton(mmDeviceGetResults, btnTestResults);
    // The button's state is checked again when the action fires, so a shortcut does nothing while
    // the button is greyed.
    connect(mmDevicePing, &QAction::triggered, this, [this] {
        if (btnPing->isEnabled()) btnPingClick();
    });
    // As if "Test" had been entered and clicked: a test, never a Set.
    connect(mmDeviceTest, &QAction::triggered, this, [this] {
        if (!btnTest->isEnabled()) return;
        btnTestEnter();
        btnTestClick();
    });
    connect(mmDeviceGetResults, &QAction::triggered, this, [this] {
        if (btnTestResults->isEnabled()) btnTestResultsClick();
    });

    // "&Tables" already answers Alt+T.
    QMenu* tools = menuBar()->addMenu(QStringLiteral("Too&ls"));
    QAction* trafficMonitor = tools->addAction(QStringLiteral("&Traffic Monitor"));
    trafficMonitor->setObjectName(QStringLiteral("mmTrafficMonitor"));
    connect(trafficMonitor, &QAction::triggered, this, [this] { ShowTrafficMonitor(this); });
    // The export and trend items go into the same Tools menu.
    BuildExportAndTrend(tools);

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mmHelpAbout = mnuHelp->addAction(QStringLiteral("&About..."));
}

void TfrmMain::SetTabOrder() {
    // Sixteen widgets in Tab order: the top row from left to right, then the results toolbar,
    // ending at the results text.
    QWidget* const order[] = {edIpAddr,        btnSetTime,    btnPing,        cbxChan,
                              cbxBranch,       cbxReadNotSet, btnTest,        btnSet,
                              btnStartQAT,     edNumTests,    btnDone,        btnTestResults,
                              btnFlushResults, cbxAutoUpdate, edUpdatePeriod, mmoResults};
    // Each call links one widget to the next, so 16 entries need 15 calls.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}
