// The schedule editor's controls, placed at fixed positions in a fixed-size window that grows
// with a font wider than the one it was drawn for.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/layout_scale.h"

#include "schedules/Zavscheduleform.h"

namespace {

// Qt's mask for "hh:mm:ss" with the first hour digit optional and every other digit required;
// the colons stay in the text and '_' marks an empty position.
constexpr const char* kTimeMask = "09:99:99;_";

// Labels get the width the layout leaves them, so that a font too wide for it shows.
QLabel* AddLabel(QWidget* parent, const char* text, int left, int top, int width) {
    // The label belongs to its parent widget, so Qt deletes it along with the window; callers that
    // keep no pointer never need to free it.
    auto* label = new QLabel(text, parent);
    // Every label is 13 high. It does not word-wrap, so text longer than the width the caller
    // gives is cut off.
    label->setGeometry(left, top, width, 13);
    return label;
}

// Every call in this file keeps the default height of 17, so stacked boxes placed 16 apart overlap
// by one pixel.
QCheckBox* AddCheckBox(QWidget* parent, const char* caption, int left, int top, int width,
                       int height = 17) {
    auto* box = new QCheckBox(caption, parent);
    box->setGeometry(left, top, width, height);
    return box;
}

QPushButton* AddButton(QWidget* parent, const char* caption, const char* hint, int left, int top,
                       int width, int height) {
    // The hint becomes the tooltip; the button, like every control here, is owned by its parent.
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(left, top, width, height);
    button->setToolTip(hint);
    return button;
}

// Edits are 21 high, the same height as the schedule selector, so both rows line up.
QLineEdit* AddEdit(QWidget* parent, const char* hint, int left, int top, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(left, top, width, 21);
    edit->setToolTip(hint);
    return edit;
}

// All three time edits share top 72 and width 52, and only the left edge differs (77, 145, 213),
// so they sit 68 apart under their captions.
QLineEdit* AddTimeEdit(QWidget* parent, const char* hint, const char* text, int left) {
    QLineEdit* edit = AddEdit(parent, hint, left, 72, 52);
    // The mask is set before the text so that the starting text is checked against it.
    edit->setInputMask(kTimeMask);
    edit->setText(text);
    return edit;
}

}  // namespace

// Every geometry below is in design units. Scaling runs only at the end, after every child exists,
// so a control added after that point would keep its unscaled place.
void TfrmSchedules::BuildLayout() {
    setWindowTitle(kTitle);
    // Single border, system menu and minimise box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    // The selector, the panel and the hint label are all 281 wide from left 8, so their edges line
    // up.
    cbxSchedule = new QComboBox(this);
    cbxSchedule->setGeometry(8, 16, 281, 21);
    cbxSchedule->setToolTip("Select schedule to edit");
    cbxShowUnused = AddCheckBox(this, "Show Unused Schedules", 8, 48, 153);
    cbxShowUnused->setToolTip("Allow selection of unused schedules");
    btnZavClose = AddButton(this, "Close", "Close this form", 232, 44, 57, 24);

    // Controls created on the panel are placed relative to its top-left corner, not the window's.
    pnlSelSchedule = new QFrame(this);
    pnlSelSchedule->setGeometry(8, 72, 281, 297);
    pnlSelSchedule->setFrameStyle(QFrame::Panel | QFrame::Raised);
    QWidget* panel = pnlSelSchedule;

    AddLabel(panel, "Record", 16, 8, 40);
    AddLabel(panel, "Name", 122, 8, 40);
    AddLabel(panel, "Seq. #", 233, 8, 40);
    AddLabel(panel, "Schedule", 16, 56, 56);
    AddLabel(panel, "Start Time", 79, 56, 64);
    AddLabel(panel, "Stop Time", 147, 56, 62);
    AddLabel(panel, "Interval", 222, 56, 44);
    // Shows "none" until a record is displayed.
    lblRecord = AddLabel(panel, "none", 21, 28, 30);

    edName = AddEdit(panel, "User defined name of test sequence", 56, 24, 161);
    // Typing is limited to the record's name size, so a name cannot grow longer than the table
    // holds.
    edName->setMaxLength(kScheduleNameSize);
    edSequenceNum = AddEdit(panel, "Sequence Number of test", 232, 24, 33);
    edSequenceNum->setText("0");
    cbxActive = AddCheckBox(panel, "Active", 16, 74, 57);
    cbxActive->setToolTip("Enable automatic tetsting using this schedule");
    medStart = AddTimeEdit(panel, "Time of day to start automatic test", "00:00:00", 77);
    // The mask's optional first hour digit still allows "24", so the default stop time fits it.
    medStop = AddTimeEdit(panel, "Latest time of day to allow automatic test", "24:00:00", 145);
    medInterval =
        AddTimeEdit(panel, "Time interval for test to repeat after start time", "00:01:00", 213);

    gbxWeekdays = new QGroupBox("Week Days", panel);
    gbxWeekdays->setGeometry(16, 104, 97, 177);
    const char* days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                          "Thursday", "Friday", "Saturday"};
    QCheckBox** dayBoxes[] = {&cbxSunday,   &cbxMonday, &cbxTuesday, &cbxWednesday,
                              &cbxThursday, &cbxFriday, &cbxSaturday};
    // Each day sits 16 below the one before: Sunday at 16 and Saturday at 16 + 16·6 = 112, which
    // leaves room for Clear and All at 140.
    for (int day = 0; day < 7; ++day)
        *dayBoxes[day] = AddCheckBox(gbxWeekdays, days[day], 8, 16 + 16 * day, 85);
    btnClear = AddButton(gbxWeekdays, "Clear", "Clear all days of the week", 8, 140, 37, 25);
    btnAll = AddButton(gbxWeekdays, "All", "Set all days of the week", 56, 140, 29, 25);

    gbxTestModes = new QGroupBox("Test Modes", panel);
    gbxTestModes->setGeometry(120, 104, 145, 145);
    cbxLiveReport = AddCheckBox(gbxTestModes, "Live Report", 8, 16, 130);
    cbxReportComplete = AddCheckBox(gbxTestModes, "Report Complete", 8, 32, 130);
    cbxNoKVRnetReport = AddCheckBox(gbxTestModes, "No KVRnet Report", 8, 48, 130);
    cbxNoFilteredZavFaults = AddCheckBox(gbxTestModes, "No Filtered ZAV Faults", 8, 64, 135);
    lblDontSave = AddLabel(gbxTestModes, "Don't save/report results if:", 8, 88, 135);
    cbxDontSaveOK = AddCheckBox(gbxTestModes, "OK", 8, 104, 52);
    cbxDontSaveFault = AddCheckBox(gbxTestModes, "Fault", 8, 120, 52);
    cbxDontSaveUnknown = AddCheckBox(gbxTestModes, "Unknown", 64, 104, 75);
    cbxDontSaveSet = AddCheckBox(gbxTestModes, "Set", 64, 120, 75);

    // Undo and Apply at top 256 sit just below the test-mode group, which ends at 104 + 145 = 249.
    btnUndo = AddButton(panel, "Undo", "Reload schedule from frame", 120, 256, 67, 25);
    btnApply = AddButton(panel, "Apply", "Send modified schedule to frame", 198, 256, 67, 25);

    // Below the panel: the hint about a corrected time, and in its place while a load runs, the
    // load's progress with Cancel.
    lblTimeHint = new QLabel(this);
    lblTimeHint->setGeometry(8, 374, 281, 30);
    lblTimeHint->setWordWrap(true);
    lblTimeHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The bar and Cancel share the hint label's strip and start hidden.
    pbLoad = new QProgressBar(this);
    pbLoad->setGeometry(8, 376, 217, 21);
    // The range is the byte size of the whole table, so the bar's value is a count of bytes.
    pbLoad->setRange(0, kScheduleTableBytes);
    pbLoad->setTextVisible(true);
    pbLoad->setVisible(false);
    // Cancel uses the same left edge and width as Close above it.
    btnCancelLoad = AddButton(this, "Cancel", "Stop loading and keep the schedules shown before",
                              232, 375, 57, 24);
    btnCancelLoad->setVisible(false);

    // Keyboard order inside the panel: name, number, Active, times, week days, test modes, Undo,
    // Apply.
    QWidget* order[] = {edName,
                        edSequenceNum,
                        cbxActive,
                        medStart,
                        medStop,
                        medInterval,
                        cbxSunday,
                        cbxMonday,
                        cbxTuesday,
                        cbxWednesday,
                        cbxThursday,
                        cbxFriday,
                        cbxSaturday,
                        btnClear,
                        btnAll,
                        cbxLiveReport,
                        cbxReportComplete,
                        cbxNoKVRnetReport,
                        cbxNoFilteredZavFaults,
                        cbxDontSaveOK,
                        cbxDontSaveFault,
                        cbxDontSaveUnknown,
                        cbxDontSaveSet,
                        btnUndo,
                        btnApply};
    // Starting at 1 chains each neighbouring pair; the 25 widgets give 24 setTabOrder calls, each
    // placing the second widget after the first.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    // Drawn for a narrow 8-point font; a wider application font widens the whole window alike.
    const LayoutScale scale = ScaleNeededFor(this);
    ScalePlacedControls(this, scale);
    // The fixed size stops any resizing. The width 297 is the panel's 8 + 281 plus an 8 margin;
    // the height 410 leaves 6 below the hint label's bottom at 374 + 30 = 404.
    setFixedSize(scale.X(297), scale.Y(410));
}
