// Where the keyboard focus goes when the control holding it greys itself (a button disabled while
// its request is out): on along the tab order, but never onto a control whose Space or Enter
// destroys something (resets results, overwrites set levels, clears a table, leaves).
#pragma once

class QWidget;

void MarkFocusRisky(QWidget* control);
bool IsFocusRisky(const QWidget* control);

// Moves the focus from `from` forward along its window's tab order to the first control that
// takes Tab focus, is enabled and shown and is not risky. False when there is none.
bool MoveFocusToSafeControl(QWidget* from);
