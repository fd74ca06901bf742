/*
 * Defines the allowed ranges for two integer fields and commits a line edit's text into an int.
 * Only an edited field is committed: a whole number within range is kept, and anything else
 * restores the previous value and shows a warning.
 */
#include "app/integer_field.h"

#include <QLineEdit>

#include "app/user_messages.h"

IntegerRange UpdatePeriodRange() {
    return {QStringLiteral("Update period"), 1, 86400,
            QStringLiteral("enter 1 to 86400 seconds; below 1 second no update would ever be "
                           "sent, and 86400 seconds are a day")};
}

IntegerRange QaCyclesRange() {
    return {QStringLiteral("Test cycles"), 1, 65535,
            QStringLiteral("enter 1 to 65535; a run needs at least one cycle, and the Device "
                           "counts at most 65535 tests")};
}

// On rejection, value keeps its old contents. The edit is always rewritten from value, so " 007 "
// commits as 7 and reads "7". For the update period, "0" leaves the old period in place and warns.
bool CommitIntegerInRange(QWidget* window, QLineEdit* edit, int& value, const IntegerRange& range) {
    if (!edit->isModified()) return true;
    // Cleared first: the message box below moves the focus, which must not commit again.
    edit->setModified(false);
    const QString typed = edit->text().trimmed();
    bool ok = false;
    // Parsed in base 10, so "010" reads as 10 and "0x10" fails.
    const int entered = typed.toInt(&ok, 10);
    const bool inRange = ok && entered >= range.min && entered <= range.max;
    if (inRange) value = entered;
    edit->setText(QString::number(value));
    if (inRange) return true;
    // One pass over the text, so that a typed "%5" stays as typed.
    ShowMessageAt(
        window, MessageKind::Warning,
        QStringLiteral("%1 \"%2\" is %3: %4. %1 stays %5.")
            .arg(range.name, typed,
                 ok ? QStringLiteral("out of range") : QStringLiteral("not a whole number"),
                 range.hint, QString::number(value)),
        kButtonOk, 100, 50);
    // False tells the caller that the text was refused.
    return false;
}
