/*
 * Measures how much a window laid out in fixed pixels must grow for its captions to fit in the
 * current font, and scales the placed controls by that much. ScaleNeededFor walks the controls,
 * asks each one for the width and height its one-line caption needs, and keeps the largest
 * needed-to-actual ratio in each direction. ScalePlacedControls then rescales each control's
 * geometry, which is relative to its parent. Both functions walk the tree through ForEachPlaced,
 * so they reach the same controls.
 */
#include "app/layout_scale.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

namespace {

// A group box's title starts this far in from its left edge and needs as much room after it.
constexpr int kGroupTitleIndent = 8;
// Text and frame of a push button: Qt's button margin on both sides.
int ButtonDecoration(const QWidget* button) {
    return 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) + 4;
}

int EditDecoration(const QWidget* edit) {
    // The frame on both sides, the edit's own 2-pixel margins and the cursor.
    return 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) + 5;
}

// Frames that only hold other controls; their children are placed by the window's layout.
bool IsContainer(const QWidget* widget) {
    // These are exact class checks: a QLabel is also a QFrame but is not entered, while any group
    // box is.
    return widget->metaObject() == &QFrame::staticMetaObject ||
           widget->metaObject() == &QWidget::staticMetaObject ||
           qobject_cast<const QGroupBox*>(widget) != nullptr;
}

template <typename Visit>
void ForEachPlaced(QWidget* root, Visit visit) {
    // A parent is visited before its children, and a child that is a window is skipped along with
    // everything below it.
    for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) continue;
        visit(child);
        if (IsContainer(child)) ForEachPlaced(child, visit);
    }
}

}  // namespace

int LayoutScale::X(int pixels) const { return static_cast<int>(std::lround(pixels * x)); }
int LayoutScale::Y(int pixels) const { return static_cast<int>(std::lround(pixels * y)); }

QRect LayoutScale::Rect(const QRect& designed) const {
    const int left = X(designed.left());
    const int top = Y(designed.top());
    // The edges are rounded rather than the size. At x = 1.5, a control at 3 that is 3 wide
    // becomes one at 5 that is 4 wide, because lround(4.5) = 5 and lround(9) = 9. Its neighbour at
    // 6 then starts at 9 and still touches it.
    return {left, top, X(designed.left() + designed.width()) - left,
            Y(designed.top() + designed.height()) - top};
}

int CaptionWidthNeeded(const QWidget* widget) {
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto* box = qobject_cast<const QCheckBox*>(widget)) return box->sizeHint().width();
    if (const auto* radio = qobject_cast<const QRadioButton*>(widget))
        return radio->sizeHint().width();
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return metrics.horizontalAdvance(button->text().remove(QLatin1Char('&'))) +
               ButtonDecoration(button);
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return metrics.horizontalAdvance(group->title()) + 2 * kGroupTitleIndent;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // Wrapped or multi-line labels return 0 and so never drive the scale.
        if (label->wordWrap() || label->text().contains(QLatin1Char('\n'))) return 0;
        return metrics.horizontalAdvance(label->text()) + 2 * label->margin();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        // A masked edit shows a fixed number of places: all of them must be seen.
        if (edit->inputMask().isEmpty()) return 0;
        return metrics.horizontalAdvance(edit->displayText()) + EditDecoration(edit);
    }
    return 0;
}

int CaptionHeightNeeded(const QWidget* widget) {
    const int text = widget->fontMetrics().height();
    if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget))
        return std::max(text, widget->style()->pixelMetric(QStyle::PM_IndicatorHeight));
    if (qobject_cast<const QPushButton*>(widget)) return text + 6;
    if (qobject_cast<const QLineEdit*>(widget)) return text + EditDecoration(widget) - 1;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->wordWrap() ? 0 : text;
    return 0;
}

LayoutScale ScaleNeededFor(const QWidget* root) {
    // Both factors start at 1, so a font that fits leaves the layout as it was drawn.
    LayoutScale scale;
    ForEachPlaced(const_cast<QWidget*>(root), [&scale](QWidget* control) {
        const int width = CaptionWidthNeeded(control);
        // Controls of zero width are skipped, which also keeps the division defined. A 90-pixel
        // caption in a 60-pixel control gives x = 1.5.
        if (width > 0 && control->width() > 0)
            scale.x = std::max(scale.x, static_cast<double>(width) / control->width());
        const int height = CaptionHeightNeeded(control);
        if (height > 0 && control->height() > 0)
            scale.y = std::max(scale.y, static_cast<double>(height) / control->height());
    });
    return scale;
}

void ScalePlacedControls(QWidget* root, const LayoutScale& scale) {
    ForEachPlaced(root, [&scale](QWidget* control) {
        control->setGeometry(scale.Rect(control->geometry()));
    });
}
