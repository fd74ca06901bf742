#include "assign/assignment_grid.h"

void AssignmentGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (onEditEnded) onEditEnded(hint);
    QTableWidget::closeEditor(editor, hint);
}

void AssignmentGrid::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    if (onExit) onExit();
}
