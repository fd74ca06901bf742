// A menu item or keyboard shortcut that does what a button does: greyed exactly while the button
// is (also through a disabled group around it), so a shortcut never starts what the window has
// held back, and a menu shows the state the button shows.
#pragma once

class QAction;
class QAbstractButton;

void MakeActionFollowButton(QAction* action, QAbstractButton* button);
