// The assignment window's string grid: a QTableWidget that reports when an in-place edit ends,
// so that the window commits the edited cell the way the engineer left it (Enter, Tab, another
// cell, or the focus moving elsewhere).
#pragma once

#include <QTableWidget>
#include <functional>

class AssignmentGrid final : public QTableWidget {
public:
    explicit AssignmentGrid(QWidget* parent = nullptr) : QTableWidget(parent) {}
    using QTableWidget::edit;

    // Called after an edit was written into its cell, before the cursor moves on. The hint
    // tells how the engineer left it: Tab (EditNextItem / EditPreviousItem), Enter
    // (SubmitModelCache), Escape (RevertModelCache) or elsewhere (NoHint).
    std::function<void(QAbstractItemDelegate::EndEditHint)> onEditEnded;
    // Called when the grid itself loses the focus.
    std::function<void()> onExit;
    // Called when an in-place editor hands its text to its cell (row and column from 0), also
    // when the text equals what the cell showed: retyping a value still commits it.
    std::function<void(int row, int column)> onEditCommitted;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPersistentModelIndex editing_;  // the cell of the open editor
};
