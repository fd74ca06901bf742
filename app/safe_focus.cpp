/*
 * Flags risky controls with a dynamic Qt property, then walks the tab chain forward from a control
 * to the first one in its window that is enabled, shown, takes Tab focus and is unflagged.
 */
#include "app/safe_focus.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* kRiskyProperty = "zavFocusRisky";

bool TakesFocusSafely(const QWidget* candidate, const QWidget* window) {
    return candidate->window() == window && candidate->isEnabled() && candidate->isVisible() &&
           (candidate->focusPolicy() & Qt::TabFocus) != 0 && !IsFocusRisky(candidate);
}

}  // namespace

void MarkFocusRisky(QWidget* control) { control->setProperty(kRiskyProperty, true); }

bool IsFocusRisky(const QWidget* control) { return control->property(kRiskyProperty).toBool(); }

bool MoveFocusToSafeControl(QWidget* from) {
    const QWidget* window = from->window();
    // The walk stops on returning to `from` or at a null link, so a window without a fit control
    // returns false.
    for (QWidget* candidate = from->nextInFocusChain(); candidate != nullptr && candidate != from;
         candidate = candidate->nextInFocusChain()) {
        if (!TakesFocusSafely(candidate, window)) continue;
        candidate->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}
