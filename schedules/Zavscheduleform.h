// The schedule editor window: the Device's test schedules, reloaded each time it is shown. The
// engineer picks one schedule, edits it in place in the table, and sends it back with Apply or
// fetches the Device's copy again with Undo.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "app/device_context.h"
#include "schedules/schedule_loader.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TfrmSchedules : public QWidget, private ScheduleLoadClient {
    Q_OBJECT

public:
    explicit TfrmSchedules(QWidget* parent = nullptr);
    ~TfrmSchedules() override;

    static constexpr const char* kTitle = "Auto Test Schedules";
    static constexpr int kRememberedSequenceAtStart = 8;

    // The Device whose schedules are edited; without one, address 0.
    void SetDevice(const DeviceContext* device) { device_ = device; }

    // ---- event handlers ----
    void FormShow();
    bool FormClose();  // false: the window stays open
    void btnZavCloseClick();
    void cbxScheduleChange();
    void cbxShowUnusedClick();
    void btnClearClick();
    void btnAllClick();
    void cbxActiveClick();
    void cbxWeekdayClick(QCheckBox* sender);
    void cbxTestModeClick(QCheckBox* sender);
    void edNameExit();
    void edSequenceNumExit();
    void medStartExit();
    void medStopExit();
    void medIntervalExit();
    bool edEditKeyPress(QLineEdit* sender, int key);  // true when the key was swallowed
    void btnUndoClick();
    void btnApplyClick();
    // Gives up the running load; the list comes back as it was before it.
    void btnCancelLoadClick();

    // ---- entry points of the transfers ----
    // Rebuilds the selection list from `tableBytes` received, or with -1 from the records
    // already loaded, and runs the selection change.
    void RebuildScheduleList(int tableBytes);
    void ShowCurrentRecord();

    // ---- state ----
    ScheduleLoader& Loader() { return loader_; }
    ScheduleTable& Table() { return loader_.Table(); }
    // The record being edited, nullptr for none.
    ScheduleRecord* CurrentRecord();
    int CurrentSlot() const { return currentSlot_; }
    int RecordIndex() const { return recordIndex_; }
    int ListIndex() const { return listIndex_; }
    int RememberedSequence() const { return rememberedSequence_; }
    int RecordsLoaded() const { return recordsLoaded_; }
    // Changes not yet sent to the Device; Apply and Undo are enabled exactly while it is set.
    bool IsModified() const { return modified_; }

    // ---- controls ----
    QComboBox* cbxSchedule = nullptr;
    QCheckBox* cbxShowUnused = nullptr;
    QPushButton* btnZavClose = nullptr;
    QFrame* pnlSelSchedule = nullptr;
    QLabel* lblRecord = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edSequenceNum = nullptr;
    QCheckBox* cbxActive = nullptr;
    QLineEdit* medStart = nullptr;
    QLineEdit* medStop = nullptr;
    QLineEdit* medInterval = nullptr;
    QGroupBox* gbxWeekdays = nullptr;
    QCheckBox* cbxSunday = nullptr;
    QCheckBox* cbxMonday = nullptr;
    QCheckBox* cbxTuesday = nullptr;
    QCheckBox* cbxWednesday = nullptr;
    QCheckBox* cbxThursday = nullptr;
    QCheckBox* cbxFriday = nullptr;
    QCheckBox* cbxSaturday = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnAll = nullptr;
    QGroupBox* gbxTestModes = nullptr;
    QCheckBox* cbxLiveReport = nullptr;
    QCheckBox* cbxReportComplete = nullptr;
    QCheckBox* cbxNoKVRnetReport = nullptr;
    QCheckBox* cbxNoFilteredZavFaults = nullptr;
    QLabel* lblDontSave = nullptr;
    QCheckBox* cbxDontSaveOK = nullptr;
    QCheckBox* cbxDontSaveFault = nullptr;
    QCheckBox* cbxDontSaveUnknown = nullptr;
    QCheckBox* cbxDontSaveSet = nullptr;
    QPushButton* btnUndo = nullptr;
    QPushButton* btnApply = nullptr;
    // Below the panel: why a typed time was stored otherwise, or the load's progress with Cancel.
    QLabel* lblTimeHint = nullptr;
    QProgressBar* pbLoad = nullptr;
    QPushButton* btnCancelLoad = nullptr;

    std::array<QCheckBox*, 7> WeekdayBoxes() const;
    std::array<QCheckBox*, 8> TestModeBoxes() const;
    // The bit a week-day or test-mode box stands for.
    static int Tag(const QCheckBox* box);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildLayout();
    void ConnectHandlers();
    void SetModified(bool modified);
    // A committed edit or click changed the current record.
    void MarkEdited();
    void SelectListIndex(int index);
    // List position showing `slot`, -1 when it is not listed.
    int ListPositionOf(int slot) const;
    // Commits the edit that has the focus, as leaving it would.
    void CommitFocusedEdit();
    void CommitTime(QLineEdit* edit, const char* caption, std::uint16_t ScheduleRecord::*field);
    int AskAboutChanges(const char* text);
    // Apply's question about an active schedule that runs on no day; false when declined.
    bool ApplyConfirmed();
    // Apply once confirmed: writes the current record and renews its list entry.
    void WriteCurrentRecord();
    void ShowLoadProgress(bool loading);

    // ScheduleLoadClient
    DeviceAddr ScheduleDeviceAddress() const override;
    QWidget* ScheduleMessageWindow() override { return this; }
    void ScheduleTableLoaded(int tableBytes) override;
    void ScheduleRecordReloaded(int offset, int count) override;
    void ScheduleLoadAdvanced(const ScheduleLoadProgress& progress) override;

    const DeviceContext* device_ = nullptr;
    ScheduleLoader loader_;
    int recordIndex_ = -1;
    int listIndex_ = -1;
    int currentSlot_ = -1;
    int rememberedSequence_ = kRememberedSequenceAtStart;
    int recordsLoaded_ = 0;
    std::array<int, kScheduleSlots> listMap_{};
    bool modified_ = false;
    // Set by every edit after an Undo was asked for; an Undo's reply clears the modified state
    // of another record only when that record was not edited meanwhile.
    bool editedSinceReload_ = false;
};
