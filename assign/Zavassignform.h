// The ZAV assignment window: the Device's assignment table in an editable grid, its checks and
// sorting, transfers to and from the Device, the text listing and the XML file.
//
// One instance lives for the whole run; hiding it loses nothing. Everything runs on
// the window thread, the transfer reply handlers included.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "app/device_context.h"
#include "app/user_messages.h"
#include "assign/assignment_access.h"
#include "core/assign/assignment_table.h"
#include "core/assign/assignment_transfer.h"
#include "protocol/device_protocol.h"
#include "protocol/device_reply.h"

class AssignmentGrid;
class QCheckBox;
class QFrame;
class QGroupBox;
class QAction;
class QLabel;
class QMenuBar;
class QPushButton;
class QTableWidget;
class TransferProgress;

class TfrmZavAssign : public QWidget, public AssignmentAccess {
    Q_OBJECT

public:
    explicit TfrmZavAssign(QWidget* parent = nullptr);
    ~TfrmZavAssign() override;

    // The Device the table belongs to (transfers go to it, the file carries its identity);
    // without one, address 0 and no identity.
    void SetDevice(DeviceContext* device) { device_ = device; }

    // ---- AssignmentAccess ----
    void SetSynced(bool synced) override;
    bool IsSynced() const override;
    const AssignmentRecord* FindAssignment(int channel, int branch) const override;
    void WriteAssignmentListing(QStringList& lines) const override;
    bool ResolveUnsavedEdits() override;

    // ---- unsaved edits ----
    // Whether the table holds edits made since it was last downloaded, uploaded, saved or loaded.
    bool HasUnsavedEdits() const { return edited_; }

    // ---- table and grid ----
    AssignmentTable Table;
    void ResetRecords();  // also marks the table not synced
    void ResetDescriptions();
    void ReattachDescriptions();
    void RefreshGrid();
    // Grid rows count from 1 (row 0 is the header row); columns 0-6.
    void FillCell(int column, int row);
    QString CellText(int column, int row) const;

    // ---- window events ----
    void FormShow();
    // Asks about unsaved edits first (Save / Discard / Cancel); Discard takes the table back to
    // how it was before them.
    void btnZavCloseClick();
    void sgModuleListSetEditText(int column, int row);
    // Commits the pending edit before the cursor moves; true when the column takes input.
    bool sgModuleListSelectCell(int column, int row);
    // Enter commits the pending edit and is swallowed (true).
    bool sgModuleListKeyPress(int key);
    void sgModuleListExit();  // commits the pending edit
    void btnAddClick();
    void btnDeleteClick();
    void btnClearClick();
    void btnClearMouseUp(Qt::KeyboardModifiers modifiers);

    // ---- checks and sorting ----
    // -1 = nothing found, 0 = the caller stops, 1 = repaired with the user's consent.
    int CheckAssignments();
    void btnSortClick();

    // ---- transfers with the Device ----
    void btnUploadClick();
    void btnDownloadClick();
    std::uint16_t RequestUploadBlock();
    std::uint16_t RequestDownloadBlock();
    bool TransferRunning() const { return transfer_ != Transfer::None; }
    // Stops the running transfer: an upload leaves the table as it was; a download stops
    // sending, and the table is no longer synced. A late reply is ignored.
    void btnCancelTransferClick();

    // ---- XML file ----
    void btnLoadFileClick();
    void btnSaveFileClick();

    // ---- controls ----
    QMenuBar* mnuAssign = nullptr;
    QAction* mmLoadFile = nullptr;  // Ctrl+O
    QAction* mmSaveFile = nullptr;  // Ctrl+S
    QAction* mmClose = nullptr;
    QFrame* pnlZavAssign = nullptr;
    QGroupBox* gbxEdit = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnSort = nullptr;
    QCheckBox* cbxAutoNumber = nullptr;
    QCheckBox* cbxShowAll = nullptr;
    QGroupBox* gbxTableOptions = nullptr;
    QPushButton* btnUpload = nullptr;
    QPushButton* btnDownload = nullptr;
    QPushButton* btnLoadFile = nullptr;
    QPushButton* btnSaveFile = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblSynced = nullptr;
    QPushButton* btnZavClose = nullptr;
    QTableWidget* sgModuleList = nullptr;
    TransferProgress* pnlTransfer = nullptr;  // progress and Cancel, shown during a transfer

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Verify: a finished download reading the table back.
    enum class Transfer { None, Upload, Download, Verify };

    void FormCreate();
    void BuildLayout();
    void BuildMenu();
    void SetMinimumToShowEveryControl();
    void ConnectHandlers();
    void EnableTableControls(bool enabled);
    // Message boxes of the checks, transfers and file, placed relative to this window.
    int ShowPlaced(MessageKind kind, const QString& text, int buttons, int left, int up);
    void OnUploadReply(const DeviceReply& reply);
    void OnDownloadReply(const DeviceReply& reply);
    void FinishUpload();
    void FailUpload(MessageKind kind, const QString& cause);
    std::uint16_t RequestVerifyBlock();
    void OnVerifyReply(const DeviceReply& reply);
    void EndTransfer(MessageKind kind, const QString& message);
    void ReportUploadProgress(const char* operation, int bytesTotal);
    void ReportDownloadProgress();
    bool LoadAssignmentFile(const QString& path);
    // Check, dialog and save; true when the table was saved.
    bool SaveToChosenFile();
    bool SaveAssignmentFile(const QString& path);

    // Before Upload, Clear and Load File: true when there are no unsaved edits or the engineer
    // lets them go (Yes).
    bool ConfirmDiscardEdits();
    // Save / Discard / Cancel about the unsaved edits; the button chosen, kButtonDiscard when
    // there are none.
    int AskSaveDiscardCancel();
    // A copy of the table while it holds no unsaved edits, taken before a change that may be
    // the first; NoteEdit then records the change if there was one.
    std::optional<AssignmentTable> TableBeforeEdit() const;
    void NoteEdit(const std::optional<AssignmentTable>& before);
    void MarkClean() { edited_ = false; }

    DeviceAddr CurrentDevice() const { return device_ != nullptr ? device_->Address() : 0; }

    DeviceContext* device_ = nullptr;
    AssignmentGrid* grid_ = nullptr;
    int editRow_ = 0;
    int editColumn_ = 0;
    bool synced_ = false;
    bool clearArmed_ = false;
    bool filling_ = false;  // the grid is being written from the table, not typed into
    bool edited_ = false;
    AssignmentTable cleanTable_;  // the table before its unsaved edits, while edited_
    Transfer transfer_ = Transfer::None;
    UploadState upload_;
    DownloadState download_;
    // An upload lands here and replaces the table only when its last block came.
    AssignmentRecords uploadStaging_{};
    // What a download sends, taken when it starts, and compared with the read-back.
    AssignmentRecords downloadSent_{};
    int downloadTotal_ = 0;
    int downloadCount_ = 0;  // the records shown when the download started
    int blocksDone_ = 0;
    int lastBlockBytes_ = 0;
};
