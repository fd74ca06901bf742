// Small pieces shared by the tests-and-results handlers of the main window.
#pragma once

#include <QLineEdit>
#include <QString>

#include "app/device_reply_messages.h"

// Commits an integer edit field when it carries the edited mark: the text as a decimal integer,
// or the previous value when it is not one, written back in normal form.
inline void CommitIntegerField(QLineEdit* edit, int& value) {
    if (!edit->isModified()) return;
    edit->setModified(false);
    bool ok = false;
    const int entered = edit->text().toInt(&ok, 10);
    if (ok) value = entered;
    edit->setText(QString::number(value));
}

inline bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
