#include "schedules/Zavscheduleform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <algorithm>

#include "app/device_reply_messages.h"
#include "app/user_messages.h"
#include "core/schedules/schedule_time_entry.h"

namespace {

// The two questions sit 124 pixels left of and 60 above the window's centre.
constexpr int kQuestionLeft = 124;
constexpr int kQuestionUp = 60;

constexpr const char* kTagProperty = "tag";

// Names travel as 8-bit characters.
QString FromDeviceText(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
std::string ToDeviceText(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

TfrmSchedules::TfrmSchedules(QWidget* parent) : QWidget(parent, Qt::Window), loader_(*this) {
    FormCreate();
}

TfrmSchedules::~TfrmSchedules() {
    // Children are destroyed after this body; their focus changes must not reach the handlers.
    for (QLineEdit* edit : {edName, edSequenceNum, medStart, medStop, medInterval})
        edit->removeEventFilter(this);
}

void TfrmSchedules::FormCreate() {
    BuildLayout();
    const std::array<QCheckBox*, 7> days = WeekdayBoxes();
    for (std::size_t day = 0; day < days.size(); ++day)
        days[day]->setProperty(kTagProperty, 1 << day);
    const std::array<QCheckBox*, 8> modes = TestModeBoxes();
    const int modeBits[] = {kLiveReport, kReportComplete, kNoKVRnetReport,  kNoFilteredZavFaults,
                            kDontSaveOK, kDontSaveFault,  kDontSaveUnknown, kDontSaveSet};
    for (std::size_t i = 0; i < modes.size(); ++i) modes[i]->setProperty(kTagProperty, modeBits[i]);
    listMap_.fill(-1);
    rememberedSequence_ = kRememberedSequenceAtStart;
    SetModified(false);
    pnlSelSchedule->setEnabled(false);
    ConnectHandlers();
}

void TfrmSchedules::ConnectHandlers() {
    connect(cbxSchedule, &QComboBox::currentIndexChanged, this, [this] { cbxScheduleChange(); });
    connect(cbxShowUnused, &QCheckBox::toggled, this, [this] { cbxShowUnusedClick(); });
    connect(btnZavClose, &QPushButton::clicked, this, [this] { btnZavCloseClick(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnAll, &QPushButton::clicked, this, [this] { btnAllClick(); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { btnUndoClick(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnCancelLoad, &QPushButton::clicked, this, [this] { btnCancelLoadClick(); });
    // Programmatic changes of a box run its handler too; the handlers then find box and record
    // agreeing and change nothing.
    connect(cbxActive, &QCheckBox::toggled, this, [this] { cbxActiveClick(); });
    for (QCheckBox* box : WeekdayBoxes())
        connect(box, &QCheckBox::toggled, this, [this, box] { cbxWeekdayClick(box); });
    for (QCheckBox* box : TestModeBoxes())
        connect(box, &QCheckBox::toggled, this, [this, box] { cbxTestModeClick(box); });
    // Edits commit on leaving them and on Enter, whether or not a masked edit is complete.
    for (QLineEdit* edit : {edName, edSequenceNum, medStart, medStop, medInterval})
        edit->installEventFilter(this);
}

std::array<QCheckBox*, 7> TfrmSchedules::WeekdayBoxes() const {
    return {cbxSunday, cbxMonday, cbxTuesday, cbxWednesday, cbxThursday, cbxFriday, cbxSaturday};
}

std::array<QCheckBox*, 8> TfrmSchedules::TestModeBoxes() const {
    return {cbxLiveReport, cbxReportComplete, cbxNoKVRnetReport,  cbxNoFilteredZavFaults,
            cbxDontSaveOK, cbxDontSaveFault,  cbxDontSaveUnknown, cbxDontSaveSet};
}

int TfrmSchedules::Tag(const QCheckBox* box) { return box->property(kTagProperty).toInt(); }

ScheduleRecord* TfrmSchedules::CurrentRecord() {
    return currentSlot_ >= 0 ? &Table().records[static_cast<std::size_t>(currentSlot_)] : nullptr;
}

DeviceAddr TfrmSchedules::ScheduleDeviceAddress() const {
    return device_ != nullptr ? device_->Address() : 0;
}

// ---------------------------------------------------------------- showing and closing

void TfrmSchedules::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window restored by the system was not hidden; only a real showing reloads.
    if (!event->spontaneous()) FormShow();
}

void TfrmSchedules::FormShow() {
    pnlSelSchedule->setEnabled(false);
    SetModified(false);
    // The table is zeroed for the load, so the old entries must not be picked until the list is
    // rebuilt: an edited empty record could otherwise be applied over a real schedule.
    cbxSchedule->setEnabled(false);
    cbxShowUnused->setEnabled(false);
    lblTimeHint->clear();
    if (loader_.LoadAll()) {
        ShowLoadProgress(true);
        return;
    }
    // No answer will rebuild the list, so the window does it over the empty table.
    ScheduleTableLoaded(0);
    ShowMessageAt(this, MessageKind::Warning, NotSentText(QStringLiteral("Load Schedules")),
                  kButtonOk, kQuestionLeft, kQuestionUp);
}

void TfrmSchedules::closeEvent(QCloseEvent* event) {
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TfrmSchedules::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window the way its Close button does, through the closing question.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmSchedules::FormClose() {
    // Closing from the title bar moves no focus, so an edit still being typed in commits here.
    CommitFocusedEdit();
    if (!modified_) return true;
    const int answer =
        AskAboutChanges("Current schedule has been modified,\n download changes before closing?");
    if (answer == kButtonCancel) return false;
    if (answer == kButtonYes) {
        if (!ApplyConfirmed()) return false;
        WriteCurrentRecord();
    }
    return true;
}

void TfrmSchedules::btnZavCloseClick() { close(); }

int TfrmSchedules::AskAboutChanges(const char* text) {
    return ShowMessageAt(this, MessageKind::Warning, text, kButtonYes | kButtonNo | kButtonCancel,
                         kQuestionLeft, kQuestionUp);
}

// ---------------------------------------------------------------- list and selection

void TfrmSchedules::ScheduleTableLoaded(int tableBytes) {
    ShowLoadProgress(false);
    RebuildScheduleList(tableBytes);
}

void TfrmSchedules::ScheduleLoadAdvanced(const ScheduleLoadProgress& progress) {
    pbLoad->setValue(progress.bytesReceived);
    pbLoad->setFormat(QString::fromStdString(ScheduleLoadProgressText(progress)));
}

void TfrmSchedules::ShowLoadProgress(bool loading) {
    if (loading) ScheduleLoadAdvanced(loader_.Progress());
    pbLoad->setVisible(loading);
    btnCancelLoad->setVisible(loading);
    lblTimeHint->setVisible(!loading);
}

void TfrmSchedules::btnCancelLoadClick() {
    if (!loader_.CancelLoad()) return;
    ShowLoadProgress(false);
    // The table is again the one the list was built from; the same record comes back selected.
    RebuildScheduleList(-1);
}

void TfrmSchedules::RebuildScheduleList(int tableBytes) {
    {
        const QSignalBlocker blocker(cbxSchedule);
        cbxSchedule->clear();
    }
    listMap_.fill(-1);
    recordIndex_ = -1;
    listIndex_ = -1;
    if (tableBytes >= 0)
        recordsLoaded_ = std::min(tableBytes / kScheduleRecordSize, kScheduleSlots);

    const bool showUnused = cbxShowUnused->isChecked();
    for (int slot = 0; slot < recordsLoaded_; ++slot) {
        const ScheduleRecord& record = Table().records[static_cast<std::size_t>(slot)];
        if (record.sequenceNumber == 0 && !showUnused) continue;
        const int position = cbxSchedule->count();
        listMap_[static_cast<std::size_t>(position)] = slot;
        {
            const QSignalBlocker blocker(cbxSchedule);
            cbxSchedule->addItem(FromDeviceText(ScheduleItemText(slot, record)));
        }
        if (recordIndex_ == -1 && record.sequenceNumber == rememberedSequence_) {
            recordIndex_ = slot;
            listIndex_ = position;
        }
    }
    cbxSchedule->setEnabled(true);
    cbxShowUnused->setEnabled(true);
    SelectListIndex(listIndex_);
    cbxScheduleChange();
}

void TfrmSchedules::SelectListIndex(int index) {
    const QSignalBlocker blocker(cbxSchedule);
    cbxSchedule->setCurrentIndex(index);
}

int TfrmSchedules::ListPositionOf(int slot) const {
    if (slot < 0) return -1;
    const auto found = std::find(listMap_.begin(), listMap_.begin() + cbxSchedule->count(), slot);
    return found == listMap_.begin() + cbxSchedule->count()
               ? -1
               : static_cast<int>(found - listMap_.begin());
}

void TfrmSchedules::cbxScheduleChange() {
    if (modified_) {
        const int answer =
            AskAboutChanges("Current schedule has been\n modified, download changes?");
        if (answer == kButtonYes && ApplyConfirmed()) {
            WriteCurrentRecord();
        } else if (answer == kButtonNo) {
            btnUndoClick();
        } else {
            // Keep editing the current record, and keep the list pointing at it (after a rebuild
            // the stored list index may already name another record).
            recordIndex_ = currentSlot_;
            listIndex_ = ListPositionOf(currentSlot_);
            SelectListIndex(listIndex_);
            return;
        }
    }
    listIndex_ = cbxSchedule->currentIndex();
    if (listIndex_ == -1) {
        recordIndex_ = -1;
        currentSlot_ = -1;
    } else {
        recordIndex_ = listMap_[static_cast<std::size_t>(listIndex_)];
        currentSlot_ = recordIndex_;
        rememberedSequence_ = CurrentRecord()->sequenceNumber;
    }
    ShowCurrentRecord();
}

void TfrmSchedules::cbxShowUnusedClick() { RebuildScheduleList(-1); }

void TfrmSchedules::ShowCurrentRecord() {
    // A hint about a time belongs to the text it was given for.
    lblTimeHint->clear();
    const ScheduleRecord* record = CurrentRecord();
    if (!record) {
        lblRecord->setText("none");
        for (QLineEdit* edit : {edName, edSequenceNum, medStart, medStop, medInterval})
            edit->setText(QString());
        cbxActive->setChecked(false);
        for (QCheckBox* box : WeekdayBoxes()) box->setChecked(false);
        for (QCheckBox* box : TestModeBoxes()) box->setChecked(false);
        pnlSelSchedule->setEnabled(false);
        return;
    }
    lblRecord->setText(QString::number(currentSlot_ + 1));
    lblRecord->adjustSize();
    edName->setText(FromDeviceText(ScheduleName(*record)));
    edSequenceNum->setText(QString::number(record->sequenceNumber));
    cbxActive->setChecked(record->active != 0);
    medStart->setText(QString::fromStdString(ScheduleTimeText(record->startTime)));
    medStop->setText(QString::fromStdString(ScheduleTimeText(record->stopTime)));
    medInterval->setText(QString::fromStdString(ScheduleTimeText(record->interval)));
    for (QCheckBox* box : WeekdayBoxes()) box->setChecked(record->weekDays & Tag(box));
    for (QCheckBox* box : TestModeBoxes()) box->setChecked(record->testModes & Tag(box));
    // While a full load runs, the table is not the Device's yet.
    pnlSelSchedule->setEnabled(!loader_.Loading());
}

// ---------------------------------------------------------------- modified state

void TfrmSchedules::SetModified(bool modified) {
    modified_ = modified;
    btnApply->setEnabled(modified);
    btnUndo->setEnabled(modified);
}

void TfrmSchedules::MarkEdited() {
    editedSinceReload_ = true;
    SetModified(true);
}

// ---------------------------------------------------------------- check boxes and buttons

void TfrmSchedules::cbxActiveClick() {
    ScheduleRecord* record = CurrentRecord();
    if (!record) return;
    // Compared as active or not: showing a record whose active byte is 2..255 leaves it alone.
    const bool ticked = cbxActive->isChecked();
    if (ticked == (record->active != 0)) return;
    record->active = ticked ? 1 : 0;
    MarkEdited();
}

void TfrmSchedules::cbxWeekdayClick(QCheckBox* sender) {
    ScheduleRecord* record = CurrentRecord();
    if (!record) return;
    const auto bit = static_cast<std::uint8_t>(Tag(sender));
    const bool ticked = sender->isChecked();
    if (ticked == ((record->weekDays & bit) != 0)) return;
    record->weekDays =
        static_cast<std::uint8_t>(ticked ? record->weekDays | bit : record->weekDays & ~bit);
    MarkEdited();
}

void TfrmSchedules::cbxTestModeClick(QCheckBox* sender) {
    ScheduleRecord* record = CurrentRecord();
    if (!record) return;
    const auto bit = static_cast<std::uint16_t>(Tag(sender));
    const bool ticked = sender->isChecked();
    if (ticked == ((record->testModes & bit) != 0)) return;
    record->testModes =
        static_cast<std::uint16_t>(ticked ? record->testModes | bit : record->testModes & ~bit);
    MarkEdited();
}

void TfrmSchedules::btnClearClick() {
    ScheduleRecord* record = CurrentRecord();
    if (!record || record->weekDays == 0) return;
    record->weekDays = 0;
    for (QCheckBox* box : WeekdayBoxes()) box->setChecked(false);
    MarkEdited();
}

void TfrmSchedules::btnAllClick() {
    ScheduleRecord* record = CurrentRecord();
    if (!record || record->weekDays == kEveryDay) return;
    record->weekDays = kEveryDay;
    for (QCheckBox* box : WeekdayBoxes()) box->setChecked(true);
    MarkEdited();
}

// ---------------------------------------------------------------- edits

bool TfrmSchedules::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::KeyPress)
        return edEditKeyPress(edit, static_cast<QKeyEvent*>(event)->key());
    // Only focus moving between controls of this window leaves an edit: the window losing
    // activation (another window, a message box) or a popup opening (the edit's own context
    // menu) leaves the engineer still typing there.
    if (edit && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (edit == edName)
            edNameExit();
        else if (edit == edSequenceNum)
            edSequenceNumExit();
        else if (edit == medStart)
            medStartExit();
        else if (edit == medStop)
            medStopExit();
        else if (edit == medInterval)
            medIntervalExit();
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmSchedules::edEditKeyPress(QLineEdit* sender, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    if (sender == edName)
        edNameExit();
    else if (sender == edSequenceNum)
        edSequenceNumExit();
    else if (sender == medStart)
        medStartExit();
    else if (sender == medStop)
        medStopExit();
    else if (sender == medInterval)
        medIntervalExit();
    return true;
}

void TfrmSchedules::CommitFocusedEdit() {
    QWidget* focused = focusWidget();
    if (focused == edName)
        edNameExit();
    else if (focused == edSequenceNum)
        edSequenceNumExit();
    else if (focused == medStart)
        medStartExit();
    else if (focused == medStop)
        medStopExit();
    else if (focused == medInterval)
        medIntervalExit();
}

void TfrmSchedules::edNameExit() {
    if (!edName->isModified()) return;
    edName->setModified(false);
    ScheduleRecord* record = CurrentRecord();
    if (!record) return;
    SetScheduleName(*record, ToDeviceText(edName->text()));
    edName->setText(FromDeviceText(ScheduleName(*record)));
    MarkEdited();
}

void TfrmSchedules::edSequenceNumExit() {
    if (!edSequenceNum->isModified()) return;
    edSequenceNum->setModified(false);
    ScheduleRecord* record = CurrentRecord();
    if (!record) return;
    record->sequenceNumber =
        ParseSequenceNumber(ToDeviceText(edSequenceNum->text()), record->sequenceNumber);
    edSequenceNum->setText(QString::number(record->sequenceNumber));
    rememberedSequence_ = record->sequenceNumber;
    MarkEdited();
}

void TfrmSchedules::CommitTime(QLineEdit* edit, const char* caption,
                               std::uint16_t ScheduleRecord::*field) {
    if (!edit->isModified()) return;
    edit->setModified(false);
    ScheduleRecord* record = CurrentRecord();
    if (!record) return;
    // The displayed text keeps every position, blanks included, so the parts stay in place.
    const ScheduleTimeEntry entry = ReadScheduleTime(ToDeviceText(edit->displayText()));
    record->*field = entry.value;
    edit->setText(QString::fromStdString(ScheduleTimeText(record->*field)));
    // Where the field now shows something else than was typed, the hint under the panel says why.
    lblTimeHint->setText(QString::fromStdString(ScheduleTimeHint(caption, entry)));
    MarkEdited();
}

void TfrmSchedules::medStartExit() {
    CommitTime(medStart, "Start Time", &ScheduleRecord::startTime);
}
void TfrmSchedules::medStopExit() { CommitTime(medStop, "Stop Time", &ScheduleRecord::stopTime); }
void TfrmSchedules::medIntervalExit() {
    CommitTime(medInterval, "Interval", &ScheduleRecord::interval);
}

// ---------------------------------------------------------------- Undo and Apply

void TfrmSchedules::btnUndoClick() {
    if (currentSlot_ < 0) return;
    editedSinceReload_ = false;
    // The modified state stays set until the Device's copy has arrived.
    loader_.ReloadRecord(currentSlot_);
}

void TfrmSchedules::ScheduleRecordReloaded(int offset, int count) {
    // The answer may come after the engineer moved on to another record; edits made there since
    // the Undo are still unsent and keep the modified state, and the panel, which already shows
    // that untouched record, keeps what is being typed in it.
    const int slotStart = currentSlot_ * kScheduleRecordSize;
    const bool currentReloaded =
        currentSlot_ >= 0 && offset < slotStart + kScheduleRecordSize && slotStart < offset + count;
    if (currentReloaded || currentSlot_ < 0) ShowCurrentRecord();
    if (currentReloaded || !editedSinceReload_) SetModified(false);
}

void TfrmSchedules::btnApplyClick() {
    if (ApplyConfirmed()) WriteCurrentRecord();
}

bool TfrmSchedules::ApplyConfirmed() {
    const ScheduleRecord* record = CurrentRecord();
    // An active schedule without a week day is never run by the Device: most likely the days
    // were cleared by mistake.
    if (!record || record->active == 0 || (record->weekDays & kEveryDay) != 0) return true;
    return ShowMessageAt(this, MessageKind::Confirmation,
                         "Current schedule is active but has no week days set,\n download it "
                         "anyway?",
                         kButtonYes | kButtonNo, kQuestionLeft, kQuestionUp) == kButtonYes;
}

void TfrmSchedules::WriteCurrentRecord() {
    const ScheduleRecord* record = CurrentRecord();
    if (!record) return;
    // A write that never went out leaves the record modified, so Apply can be tried again.
    if (!loader_.WriteRecord(currentSlot_, *record)) {
        ShowMessageAt(this, MessageKind::Warning, NotSentText(QStringLiteral("Apply")), kButtonOk,
                      kQuestionLeft, kQuestionUp);
        return;
    }
    // Renew the entry that shows this record; after a rebuild the stored list index may already
    // belong to another one.
    const int position = ListPositionOf(currentSlot_);
    if (position != -1)
        cbxSchedule->setItemText(position, FromDeviceText(ScheduleItemText(currentSlot_, *record)));
    SetModified(false);
}
