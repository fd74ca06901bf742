// Whole-number edit fields with a range (update period, QA test cycles): a value outside it is
// refused with a message that says what is allowed and why, never clamped or taken silently.
#pragma once

#include <QString>

class QLineEdit;
class QWidget;

struct IntegerRange {
    QString name;  // as the message starts: "Update period"
    int min = 0;
    int max = 0;
    QString hint;  // what is allowed and why: "enter 1 to 86400 seconds; ..."
};

// Seconds between automatic updates and between QA cycles: at least one tick, at most a day.
IntegerRange UpdatePeriodRange();
// A run needs one cycle; the Device's tests-ran count stops at 65535.
IntegerRange QaCyclesRange();

// Commits `edit` when it carries the edited mark: a whole number within `range` becomes `value`;
// anything else is refused with a warning placed on `window`, and `value` stays. Either way the
// field then shows `value`. Returns false when refused.
bool CommitIntegerInRange(QWidget* window, QLineEdit* edit, int& value, const IntegerRange& range);
