// The assignment window's unsaved edits: what counts as one, and the questions asked before
// Upload, Clear, Load File, closing the window and ending the console would lose them.
#include <QCloseEvent>
#include <algorithm>

#include "assign/Zavassignform.h"

namespace {

constexpr int kMessageLeft = 100;
constexpr int kMessageUp = 50;

const char* const kUnsavedEdits =
    "The assignment table has edits that were neither downloaded nor saved.";

// What the engineer would lose: the shown records and their descriptions.
bool SameContents(const AssignmentTable& a, const AssignmentTable& b) {
    if (a.count != b.count) return false;
    const auto bytes = static_cast<std::size_t>(a.count) * kAssignmentRecordSize;
    if (!std::equal(a.Image(), a.Image() + bytes, b.Image())) return false;
    for (int slot = 0; slot < a.count; ++slot)
        if (a.descriptions[slot].text != b.descriptions[slot].text) return false;
    return true;
}

}  // namespace

std::optional<AssignmentTable> TfrmZavAssign::TableBeforeEdit() const {
    if (edited_) return std::nullopt;
    return Table;
}

void TfrmZavAssign::NoteEdit(const std::optional<AssignmentTable>& before) {
    if (edited_ || !before || SameContents(*before, Table)) return;
    cleanTable_ = *before;
    edited_ = true;
}

bool TfrmZavAssign::ConfirmDiscardEdits() {
    if (!edited_) return true;
    const QString question =
        QString::fromLatin1(kUnsavedEdits) + QStringLiteral("\n\nDiscard them?");
    return ShowPlaced(MessageKind::Confirmation, question, kButtonYes | kButtonNo, kMessageLeft,
                      kMessageUp) == kButtonYes;
}

int TfrmZavAssign::AskSaveDiscardCancel() {
    if (!edited_) return kButtonDiscard;
    const QString question =
        QString::fromLatin1(kUnsavedEdits) + QStringLiteral("\n\nSave them to a file?");
    const int buttons = kButtonSave | kButtonDiscard | kButtonCancel;
    // Hidden, the window is no place to point at: the box goes where the system puts it.
    if (!isVisible()) return ShowMessage(nullptr, MessageKind::Confirmation, question, buttons);
    return ShowPlaced(MessageKind::Confirmation, question, buttons, kMessageLeft, kMessageUp);
}

bool TfrmZavAssign::ResolveUnsavedEdits() {
    switch (AskSaveDiscardCancel()) {
        case kButtonSave: return SaveToChosenFile();
        case kButtonDiscard: return true;
        default: return false;
    }
}

void TfrmZavAssign::btnZavCloseClick() { close(); }

void TfrmZavAssign::closeEvent(QCloseEvent* event) {
    // Hiding loses nothing while a transfer still writes the table; the question waits.
    if (!TransferRunning()) {
        switch (AskSaveDiscardCancel()) {
            case kButtonSave:
                if (SaveToChosenFile()) break;
                event->ignore();
                return;
            case kButtonDiscard:
                if (edited_) {
                    Table = cleanTable_;
                    MarkClean();
                    RefreshGrid();
                }
                break;
            default: event->ignore(); return;
        }
    }
    event->accept();
}
