/*
 * A window for editing the assignment table: a panel of buttons and check boxes above a grid that
 * shows one row per record of Table. Table holds the data; RefreshGrid and FillCell copy it into
 * the grid with filling_ set, so the grid's change callbacks, which otherwise note the edited cell
 * in editRow_ and editColumn_, ignore those writes. When an edit ends, sgModuleListExit checks the
 * text, commits it to Table, clears the synced mark if a value changed, and rewrites the cell from
 * the stored value. Each action that changes Table takes TableBeforeEdit first and hands that copy
 * to NoteEdit afterwards.
 */
#include "assign/Zavassignform.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/layout_scale.h"
#include "assign/assignment_grid.h"
#include "assign/transfer_progress.h"
#include "core/assign/assignment_checks.h"
#include "core/assign/assignment_listing.h"
#include "core/assign/channel_entry.h"
#include "protocol/device_request.h"

namespace {

// Grid column order; these values index kHeaders, kColumnWidths and kTabStop.
enum Column {
    kColRecord,
    kColChannel,
    kColPointId,
    kColBranch,
    kColAddress,
    kColSetLevel,
    kColDescription,
    kColumnCount
};
const char* const kHeaders[kColumnCount] = {"Record",   "Chan #",    "Point ID",   "Branch",
                                            "ZAV Addr", "Set Level", "Description"};
// Widths in the panel's unscaled units; BuildLayout scales them and widens any column whose header
// text needs more room.
constexpr int kColumnWidths[kColumnCount] = {48, 45, 42, 43, 64, 53, 177};
// Only these columns take input; the cursor never lands on the others.
constexpr bool kTabStop[kColumnCount] = {false, true, true, true, true, false, true};
// Also the one-row allowance SetMinimumToShowEveryControl uses for the grid's minimum height.
constexpr int kRowHeight = 16;

// A push button that reports the mouse-up that follows its click, with the keys held then.
class MouseUpButton final : public QPushButton {
public:
    using QPushButton::QPushButton;
    std::function<void(Qt::KeyboardModifiers)> onMouseUp;

protected:
    // The modifiers are read before the base handler runs and onMouseUp is called after it, so a
    // clicked handler can arm an action that the mouse-up then carries out knowing whether Shift
    // was held.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        QPushButton::mouseReleaseEvent(event);  // emits clicked first
        if (onMouseUp) onMouseUp(modifiers);
    }
};

// Places a child at a fixed geometry in unscaled units; BuildLayout rescales the panel's controls
// afterwards.
QPushButton* MakeButton(QWidget* parent, const char* caption, QRect geometry, const char* hint) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setGeometry(geometry);
    button->setToolTip(QString::fromLatin1(hint));
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* caption, QRect geometry) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setGeometry(geometry);
    return box;
}

QLabel* MakeCentredLabel(QWidget* parent, const QString& caption, QRect geometry) {
    auto* label = new QLabel(caption, parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// A header section wide enough for its text: Qt's header margin on both sides and the grid line.
int HeaderWidthNeeded(const QHeaderView* header, const char* text) {
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // E.g. a 40-pixel text with a 3-pixel margin needs 40 + 6 + 2 = 48 pixels.
    return header->fontMetrics().horizontalAdvance(QString::fromLatin1(text)) + 2 * margin + 2;
}

}  // namespace

// The order matters: the menu goes into the layout that BuildLayout made, the handlers need every
// widget, and the minimum size is measured last, once everything exists.
TfrmZavAssign::TfrmZavAssign(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("ZAV Assignments"));
    BuildLayout();
    BuildMenu();
    ConnectHandlers();
    FormCreate();
    SetMinimumToShowEveryControl();
}

TfrmZavAssign::~TfrmZavAssign() {
    ForgetRequestsOf(this);
    // The grid callbacks capture this; clearing them keeps grid events during the rest of the
    // teardown from calling back into the window.
    grid_->onEditEnded = nullptr;
    grid_->onExit = nullptr;
    grid_->onEditCommitted = nullptr;
}

void TfrmZavAssign::BuildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlZavAssign = new QFrame(this);
    // This height is replaced below by its scaled value.
    pnlZavAssign->setFixedHeight(129);
    pnlZavAssign->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(pnlZavAssign);

    gbxEdit = new QGroupBox(QStringLiteral("Edit Options"), pnlZavAssign);
    gbxEdit->setGeometry(8, 8, 121, 113);
    btnAdd = MakeButton(gbxEdit, "Add", {8, 18, 49, 24}, "Add a row at the bottom");
    btnDelete = MakeButton(gbxEdit, "Delete", {8, 48, 49, 24}, "Delete the selected row");
    // Clear is a MouseUpButton: the click only arms it, and the mouse-up that follows, which knows
    // whether Shift is held, carries it out.
    auto* clear = new MouseUpButton(QStringLiteral("Clear"), gbxEdit);
    clear->setGeometry(64, 18, 49, 24);
    clear->onMouseUp = [this](Qt::KeyboardModifiers modifiers) { btnClearMouseUp(modifiers); };
    btnClear = clear;
    btnSort = MakeButton(gbxEdit, "Sort", {64, 48, 49, 24}, "Sort assignments");
    cbxAutoNumber = MakeCheckBox(gbxEdit, "Auto Number", {8, 76, 97, 17});
    cbxAutoNumber->setToolTip(
        QStringLiteral("Renumber branches and delete unused records during sort"));
    cbxShowAll = MakeCheckBox(gbxEdit, "Show All Records", {8, 92, 107, 17});

    gbxTableOptions = new QGroupBox(QStringLiteral("Table Options"), pnlZavAssign);
    gbxTableOptions->setGeometry(136, 8, 145, 81);
    btnUpload =
        MakeButton(gbxTableOptions, "Upload", {8, 18, 65, 24}, "Upload assignments from device");
    btnDownload =
        MakeButton(gbxTableOptions, "Download", {8, 48, 65, 24}, "Download assignments to device");
    btnLoadFile = MakeButton(gbxTableOptions, "Load File", {80, 18, 57, 24},
                             "Load sssignments from XML file");
    btnSaveFile =
        MakeButton(gbxTableOptions, "Save File", {80, 48, 57, 24}, "Save assignments to XML file");

    Label2 = MakeCentredLabel(pnlZavAssign, QStringLiteral("Frame data"), {136, 92, 72, 14});
    lblSynced = MakeCentredLabel(pnlZavAssign, QStringLiteral("not synced"), {136, 108, 72, 14});
    btnZavClose = MakeButton(pnlZavAssign, "Close", {224, 96, 57, 24}, "Close this form");

    // Drawn for a narrow 8-point font; a wider application font widens the panel alike, and
    // the window with it.
    const LayoutScale scale = ScaleNeededFor(pnlZavAssign);
    ScalePlacedControls(pnlZavAssign, scale);
    pnlZavAssign->setFixedHeight(scale.Y(129));
    resize(scale.X(500), scale.Y(509));

    pnlTransfer = new TransferProgress(this);
    layout->addWidget(pnlTransfer);

    grid_ = new AssignmentGrid(this);
    sgModuleList = grid_;
    grid_->setColumnCount(kColumnCount);
    grid_->verticalHeader()->hide();
    // Rows as low as the layout wants, but never lower than a line of the grid's font.
    const int rowHeight = std::max(kRowHeight, grid_->fontMetrics().height() + 2);
    grid_->verticalHeader()->setMinimumSectionSize(rowHeight);
    grid_->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < kColumnCount; ++column)
        grid_->setColumnWidth(
            column, std::max(scale.X(kColumnWidths[column]),
                             HeaderWidthNeeded(grid_->horizontalHeader(), kHeaders[column])));
    grid_->setShowGrid(true);
    grid_->setTabKeyNavigation(true);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed starts editing the current cell as soon as typing begins, as well as on double
    // click, click on a selected cell or the edit key.
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    layout->addWidget(grid_, 1);
}

void TfrmZavAssign::BuildMenu() {
    mnuAssign = new QMenuBar(this);
    // setMenuBar puts the menu bar above the panel, outside the layout's own items.
    layout()->setMenuBar(mnuAssign);
    QMenu* file = mnuAssign->addMenu(QStringLiteral("&File"));
    mmLoadFile = file->addAction(QStringLiteral("&Load File..."));
    mmLoadFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mmSaveFile = file->addAction(QStringLiteral("&Save File..."));
    mmSaveFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addSeparator();
    mmClose = file->addAction(QStringLiteral("&Close"));
    // The shortcuts work wherever the focus is in this window, the grid's editor included.
    for (QAction* action : {mmLoadFile, mmSaveFile}) action->setShortcutContext(Qt::WindowShortcut);
}

void TfrmZavAssign::SetMinimumToShowEveryControl() {
    // The panel's controls stand at fixed places: it must be as wide as the rightmost of them
    // reaches, with the margin the leftmost keeps.
    int right = 0;
    // left starts at the panel's width, so the first child always lowers it.
    int left = pnlZavAssign->width();
    for (const QWidget* child : pnlZavAssign->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        right = std::max(right, child->geometry().right() + 1);
        left = std::min(left, child->geometry().left());
    }
    // E.g. before scaling the children span from x = 8 to x = 281, giving a minimum width of 281 +
    // 8 = 289, with the left margin repeated on the right.
    pnlZavAssign->setMinimumWidth(right + left);
    // The grid keeps its header and one row in view, above the scroll bar that the narrow
    // window needs.
    grid_->ensurePolished();
    grid_->setMinimumHeight(grid_->horizontalHeader()->sizeHint().height() + kRowHeight +
                            grid_->horizontalScrollBar()->sizeHint().height() +
                            2 * grid_->frameWidth());
    // The window is never narrower than the menu bar wants, nor smaller than its layout's minimum.
    setMinimumSize(layout()->totalMinimumSize().expandedTo({mnuAssign->sizeHint().width(), 0}));
}

void TfrmZavAssign::ConnectHandlers() {
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnSort, &QPushButton::clicked, this, [this] { btnSortClick(); });
    connect(btnUpload, &QPushButton::clicked, this, [this] { btnUploadClick(); });
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    connect(btnLoadFile, &QPushButton::clicked, this, [this] { btnLoadFileClick(); });
    connect(btnSaveFile, &QPushButton::clicked, this, [this] { btnSaveFileClick(); });
    connect(btnZavClose, &QPushButton::clicked, this, [this] { btnZavCloseClick(); });
    // Like the buttons they stand for, they rest while a transfer runs.
    connect(mmLoadFile, &QAction::triggered, this, [this] {
        if (btnLoadFile->isEnabled()) btnLoadFileClick();
    });
    connect(mmSaveFile, &QAction::triggered, this, [this] {
        if (btnSaveFile->isEnabled()) btnSaveFileClick();
    });
    connect(mmClose, &QAction::triggered, this, [this] { btnZavCloseClick(); });
    connect(pnlTransfer->btnCancelTransfer, &QPushButton::clicked, this,
            [this] { btnCancelTransferClick(); });
    // Writes made by RefreshGrid or FillCell happen with filling_ set, so only the engineer's
    // edits note the cell; the form's rows count from 1, the grid's from 0.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_) sgModuleListSetEditText(item->column(), item->row() + 1);
    });
    // The cell's text does not change when the same value is typed again; it is still an edit.
    grid_->onEditCommitted = [this](int row, int column) {
        if (!filling_) sgModuleListSetEditText(column, row + 1);
    };
    // Tab and Backtab move to another cell, Enter (SubmitModelCache) is handled as key 13, and any
    // other end of editing commits as the editor closes; each of these paths reaches
    // sgModuleListExit.
    grid_->onEditEnded = [this](QAbstractItemDelegate::EndEditHint hint) {
        switch (hint) {
            case QAbstractItemDelegate::EditNextItem:
            case QAbstractItemDelegate::EditPreviousItem:
                sgModuleListSelectCell(grid_->currentColumn(), grid_->currentRow() + 1);
                break;
            case QAbstractItemDelegate::SubmitModelCache: sgModuleListKeyPress(13); break;
            default: sgModuleListExit(); break;
        }
    };
    grid_->onExit = [this] { sgModuleListExit(); };
}

void TfrmZavAssign::FormCreate() {
    // clearArmed_ starts false, so a mouse-up with no click before it does nothing.
    clearArmed_ = false;
    btnClear->setToolTip(
        QStringLiteral("Click to clear all assignments,\nShift-click to clear unused assignments"));
    cbxShowAll->setToolTip(QStringLiteral(
        "Include unused assignments after Upload,\nsend all records during Download"));
    ResetRecords();
    ResetDescriptions();
    // editRow_ of 0 means no cell is waiting to be committed.
    editRow_ = 0;
    editColumn_ = 0;
    RefreshGrid();
}

// ---- what other windows call ----

void TfrmZavAssign::SetSynced(bool synced) {
    // In step with the Device (uploaded or downloaded), the table holds nothing to lose.
    if (synced) MarkClean();
    synced_ = synced;
    lblSynced->setText(synced ? QStringLiteral("   synced") : QStringLiteral("not synced"));
}

bool TfrmZavAssign::IsSynced() const { return synced_; }

const AssignmentRecord* TfrmZavAssign::FindAssignment(int channel, int branch) const {
    return Table.FindAssignment(channel, branch);
}

void TfrmZavAssign::WriteAssignmentListing(QStringList& lines) const {
    std::vector<std::string> listing;
    AppendAssignmentListing(Table, listing);
    for (const std::string& line : listing) lines << QString::fromStdString(line);
}

// ---- table and grid ----

void TfrmZavAssign::ResetRecords() {
    // An emptied table is never marked synced.
    Table.ResetRecords();
    SetSynced(false);
}

void TfrmZavAssign::ResetDescriptions() { Table.ResetDescriptions(); }

void TfrmZavAssign::ReattachDescriptions() { Table.ReattachDescriptions(); }

void TfrmZavAssign::RefreshGrid() {
    // filling_ stays set for every write below, so none of them counts as an edit.
    filling_ = true;
    grid_->setColumnCount(kColumnCount);
    QStringList headers;
    for (const char* header : kHeaders) headers << QString::fromLatin1(header);
    grid_->setHorizontalHeaderLabels(headers);
    if (Table.count > 0) {
        grid_->setRowCount(Table.count);
        // Row r shows Table.records[r - 1]; FillCell works in these 1-based rows.
        for (int row = 1; row <= Table.count; ++row)
            for (int column = 0; column < kColumnCount; ++column) FillCell(column, row);
    } else {
        // A blank row, not a record: nothing typed there could be kept, so it takes no input.
        grid_->setRowCount(1);
        for (int column = 0; column < kColumnCount; ++column) {
            auto* item = new QTableWidgetItem(QString());
            item->setFlags(Qt::NoItemFlags);
            grid_->setItem(0, column, item);
        }
    }
    // Like the grid it stands for, there is always a selected cell (Delete works on it).
    if (grid_->currentRow() < 0 || grid_->currentRow() >= grid_->rowCount())
        grid_->setCurrentCell(0, kColChannel);
    filling_ = false;
}

void TfrmZavAssign::FillCell(int column, int row) {
    // Columns outside the table and rows outside the grid are ignored; row 1 is the first record.
    if (column < 0 || column >= kColumnCount || row < 1 || row > grid_->rowCount()) return;
    const int slot = row - 1;
    const AssignmentRecord& record = Table.records[slot];
    QString text;
    switch (column) {
        case kColRecord: text = QString::number(row); break;
        case kColChannel: text = QString::number(ChannelOfPoint(record.Point_ID)); break;
        case kColPointId: text = QString::number(record.Point_ID); break;
        case kColBranch: text = QString::number(record.Branch_Number); break;
        case kColAddress: text = QString::number(record.ZAV_Address); break;
        case kColSetLevel: text = QString::fromStdString(FormatSetLevel(record.Set_Level)); break;
        case kColDescription: text = QString::fromStdString(Table.descriptions[slot].text); break;
    }

    // filling_ is saved and restored, so a call from RefreshGrid leaves it set and a call after an
    // edit leaves it clear.
    const bool wasFilling = filling_;
    filling_ = true;
    QTableWidgetItem* item = grid_->item(slot, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid_->setItem(slot, column, item);
    }
    if (kTabStop[column]) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    } else {
        // Not enabled, so that the cursor steps over it; drawn in the normal text colour.
        item->setFlags(Qt::NoItemFlags);
        item->setForeground(grid_->palette().brush(QPalette::Active, QPalette::Text));
        if (column == kColRecord) item->setBackground(grid_->palette().brush(QPalette::Button));
    }
    // Numbers are right-aligned; only the description keeps the default alignment.
    if (column != kColDescription) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setText(text);
    filling_ = wasFilling;
}

QString TfrmZavAssign::CellText(int column, int row) const {
    if (column < 0 || column >= kColumnCount) return {};
    // Row 0 is the header row and comes from kHeaders; row r reads grid row r - 1 and gives an
    // empty string when that cell has no item.
    if (row == 0) return QString::fromLatin1(kHeaders[column]);
    const QTableWidgetItem* item = grid_->item(row - 1, column);
    return item ? item->text() : QString();
}

// ---- window events ----

void TfrmZavAssign::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show that the application asks for refreshes the grid; a spontaneous one from the
    // window system keeps the grid as it is.
    if (event->spontaneous()) return;
    FormShow();
}

void TfrmZavAssign::FormShow() {
    // A transfer still running keeps its buttons disabled: a second one would share its state.
    EnableTableControls(!TransferRunning());
    RefreshGrid();
}

void TfrmZavAssign::sgModuleListSetEditText(int column, int row) {
    editRow_ = row;
    // A column that takes no input is stored as 0, the Record column, for which sgModuleListExit
    // commits nothing.
    editColumn_ = column >= 0 && column < kColumnCount && kTabStop[column] ? column : 0;
}

// The pending edit is committed before the cursor moves; the result says whether the target column
// takes input.
bool TfrmZavAssign::sgModuleListSelectCell(int column, int /*row*/) {
    sgModuleListExit();
    return column >= 0 && column < kColumnCount && kTabStop[column];
}

bool TfrmZavAssign::sgModuleListKeyPress(int key) {
    // Any key other than Enter (13) is left to the grid.
    if (key != 13) return false;
    sgModuleListExit();
    return true;
}

void TfrmZavAssign::sgModuleListExit() {
    // editRow_ is cleared before any other work, so one edit is committed at most once even when
    // more than one end-of-edit path reaches here.
    if (editRow_ < 1) return;
    const int row = editRow_;
    const int column = editColumn_;
    editRow_ = 0;
    // Only shown records take edits.
    if (row > Table.count) return;
    const int slot = row - 1;
    const std::string text = CellText(column, row).toStdString();
    // A channel the Device does not have is refused with the reason, never cut to channel 32.
    const std::optional<std::string> refused = column == kColChannel   ? ChannelEntryProblem(text)
                                               : column == kColPointId ? PointIdEntryProblem(text)
                                                                       : std::nullopt;
    // A refused entry puts the stored value back before the warning appears, and leaves Table and
    // the synced mark as they were.
    if (refused) {
        FillCell(column, row);
        ShowPlaced(MessageKind::Warning, QString::fromStdString(*refused), kButtonOk, 100, 50);
        return;
    }
    // The copy is taken before the commit and handed to NoteEdit afterwards, even when nothing
    // changed.
    const std::optional<AssignmentTable> before = TableBeforeEdit();
    bool changed = false;
    switch (column) {
        case kColChannel:
            // Channel and Point ID are derived from each other, so a change to one rewrites the
            // other's cell.
            changed = Table.CommitChannel(slot, text);
            if (changed) FillCell(kColPointId, row);
            break;
        case kColPointId:
            changed = Table.CommitPointId(slot, text);
            if (changed) FillCell(kColChannel, row);
            break;
        case kColBranch: changed = Table.CommitBranch(slot, text); break;
        case kColAddress: changed = Table.CommitAddress(slot, text); break;
        // changed stays false for a description, so committing one keeps the synced mark.
        case kColDescription: Table.CommitDescription(slot, text); break;
        default: break;
    }
    if (changed) SetSynced(false);
    NoteEdit(before);
    // Text that was not taken shows the stored value again.
    FillCell(column, row);
}

void TfrmZavAssign::btnAddClick() {
    const std::optional<AssignmentTable> before = TableBeforeEdit();
    // When AddRecord returns false, nothing is noted, redrawn or marked.
    if (!Table.AddRecord()) return;
    NoteEdit(before);
    RefreshGrid();
    // The new record is the last one; the cursor goes to its channel cell, scrolled to the bottom
    // of the view.
    const int last = Table.count - 1;
    grid_->setCurrentCell(last, kColChannel);
    grid_->scrollToItem(grid_->item(last, kColChannel), QAbstractItemView::PositionAtBottom);
    grid_->setFocus();
    SetSynced(false);
}

void TfrmZavAssign::btnDeleteClick() {
    if (Table.count == 0) return;
    const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
    // The topmost selected row is deleted, or the current row when nothing is selected; it is
    // limited to the last record before it is passed to Table.
    int top = ranges.isEmpty() ? grid_->currentRow() : ranges.first().topRow();
    for (const QTableWidgetSelectionRange& range : ranges) top = std::min(top, range.topRow());
    if (top < 0) return;
    const std::optional<AssignmentTable> before = TableBeforeEdit();
    Table.DeleteRecord(std::min(top, Table.count - 1));
    NoteEdit(before);
    RefreshGrid();
    SetSynced(false);
}

// A click only arms Clear; btnClearMouseUp, which runs right after it on the same release, does
// the work.
void TfrmZavAssign::btnClearClick() { clearArmed_ = true; }

void TfrmZavAssign::btnClearMouseUp(Qt::KeyboardModifiers modifiers) {
    // A release that follows no click, such as one outside the button, leaves the table alone.
    if (!clearArmed_) return;
    clearArmed_ = false;
    if (!ConfirmDiscardEdits()) return;
    // Shift-click clears only unused records, passing on the Show All choice; a plain click
    // empties records and descriptions.
    if (modifiers & Qt::ShiftModifier) {
        const std::optional<AssignmentTable> before = TableBeforeEdit();
        Table.ClearUnused(cbxShowAll->isChecked());
        NoteEdit(before);
    } else {
        ResetRecords();
        ResetDescriptions();
        MarkClean();  // an empty table holds nothing that could be lost
    }
    RefreshGrid();
}

// ---- checks and sorting ----

int TfrmZavAssign::CheckAssignments() {
    // Returns -1 when the table passes, 0 when it cannot be used or the engineer declines the
    // repair, and 1 after the repairing sort.
    const AssignmentCheck check = CheckAssignmentTable(Table);
    const QString message = QString::fromStdString(check.message);
    // Passed as left, half the frame width puts the box's left edge at the window's left edge.
    const int atLeftEdge = frameGeometry().width() / 2;
    switch (check.verdict) {
        case AssignmentCheck::Verdict::Clean: return -1;
        case AssignmentCheck::Verdict::DuplicateAddress:
            ShowPlaced(MessageKind::Error, message, kButtonOk, 155, 50);
            return 0;
        case AssignmentCheck::Verdict::Fatal:
            ShowPlaced(MessageKind::Error, message, kButtonOk, atLeftEdge, 50);
            return 0;
        case AssignmentCheck::Verdict::Repairable: break;
    }
    const int answer =
        ShowPlaced(MessageKind::Error, message, kButtonYes | kButtonCancel, atLeftEdge, 50);
    if (answer != kButtonYes) return 0;
    const bool autoNumber = cbxAutoNumber->isChecked();
    // Auto Number is switched on just for this sort when the problems need it, then set back to
    // the engineer's choice.
    if (check.problems & kAutoNumberProblems) cbxAutoNumber->setChecked(true);
    btnSortClick();
    cbxAutoNumber->setChecked(autoNumber);
    return 1;
}

void TfrmZavAssign::btnSortClick() {
    const std::optional<AssignmentTable> before = TableBeforeEdit();
    SortAssignmentTable(Table, cbxAutoNumber->isChecked());
    NoteEdit(before);
    RefreshGrid();
    // A sort always clears the synced mark, even when the order did not change.
    SetSynced(false);
}

// ---- helpers ----

void TfrmZavAssign::EnableTableControls(bool enabled) {
    // Disabling the group boxes disables every button inside them; the Load and Save menu items
    // follow because their handlers check those buttons.
    gbxEdit->setEnabled(enabled);
    gbxTableOptions->setEnabled(enabled);
}

int TfrmZavAssign::ShowPlaced(MessageKind kind, const QString& text, int buttons, int left,
                              int up) {
    // No default button is passed, so the platform chooses one.
    return ShowMessageAt(this, kind, text, buttons, left, up);
}
