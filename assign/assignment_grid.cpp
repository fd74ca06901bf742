/*
 * Records which cell's in-place editor opened, then passes commits, editor closes and focus loss
 * to the window's callbacks.
 */
#include "assign/assignment_grid.h"

bool AssignmentGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QTableWidget::edit(index, trigger, event);
    if (opened) editing_ = index;
    return opened;
}

void AssignmentGrid::commitData(QWidget* editor) {
    QTableWidget::commitData(editor);
    if (onEditCommitted && editing_.isValid()) onEditCommitted(editing_.row(), editing_.column());
}

void AssignmentGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Runs before the base class acts on the hint, so the window commits before Tab moves the
    // cursor.
    if (onEditEnded) onEditEnded(hint);
    QTableWidget::closeEditor(editor, hint);
}

void AssignmentGrid::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    if (onExit) onExit();
}
