/*
 * Places items in lines from left to right and wraps when the next item would not fit; items added
 * with AddRightAligned are pushed against the right edge of their line. items_ and rightAligned_
 * are parallel lists, kept the same length by addItem, AddRightAligned and takeAt. Arrange both
 * measures for heightForWidth and places for setGeometry, so the height the parent reserves
 * matches the lines actually laid out. The layout owns its QLayoutItems and deletes them when
 * destroyed.
 */
#include "app/flow_layout.h"

#include <QWidget>
#include <QWidgetItem>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt(0) shrinks both lists, so the loop ends once the layout is empty; only the layout items
// are deleted here, not the widgets they hold.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    rightAligned_.append(false);
}

// addChildWidget attaches the widget to the layout's parent widget, and invalidate makes the next
// layout pass include it.
void FlowLayout::AddRightAligned(QWidget* widget) {
    addChildWidget(widget);
    items_.append(new QWidgetItem(widget));
    rightAligned_.append(true);
    invalidate();
}

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    // Removing the flag at the same index keeps rightAligned_ aligned with items_.
    rightAligned_.removeAt(index);
    return items_.takeAt(index);
}

// Only the width matters here: Arrange measures without placing, and the zero height is never
// read.
int FlowLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

// Each item may end up on a line of its own, so the minimum is the largest single item's minimum
// rather than a sum.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One line holding everything.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // Spacing goes only between visible items: widths 50 and 30 with spacing 4 give 84.
        if (width > 0) width += spacing_;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int FlowLayout::Arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QSize size;
        bool right;
    };
    QList<Placed> line;
    int y = area.y();
    int lineWidth = 0;
    int lineHeight = 0;

    // Left items from the left edge, right-aligned ones against the right edge; every item of
    // a line centred on the line's height.
    auto flush = [&] {
        if (line.isEmpty()) return;
        if (apply) {
            int x = area.x();
            int rightWidth = 0;
            for (const Placed& placed : line)
                if (placed.right) rightWidth += placed.size.width() + spacing_;
            // rightWidth counts a spacing after every right item, so one spacing is added back.
            // For example, right items of 40 and 20 with spacing 4 give rightWidth 68; in an area
            // whose right edge is 199 they start at 136 and 180, so the second ends at 199. The
            // max() keeps them from starting left of the area.
            int rightX = std::max(x, area.right() + 1 - rightWidth + spacing_);
            for (const Placed& placed : line) {
                const int top = y + (lineHeight - placed.size.height()) / 2;
                if (placed.right) {
                    placed.item->setGeometry(QRect(QPoint(rightX, top), placed.size));
                    rightX += placed.size.width() + spacing_;
                } else {
                    placed.item->setGeometry(QRect(QPoint(x, top), placed.size));
                    x += placed.size.width() + spacing_;
                }
            }
        }
        y += lineHeight + spacing_;
        line.clear();
        lineWidth = 0;
        lineHeight = 0;
    };

    for (qsizetype i = 0; i < items_.size(); ++i) {
        QLayoutItem* item = items_[i];
        if (item->isEmpty()) continue;
        // An item wider than the area is capped at the area's width, unless its minimum size is
        // larger.
        QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        size = size.expandedTo(item->minimumSize());
        const int needed = lineWidth == 0 ? size.width() : lineWidth + spacing_ + size.width();
        // A line wraps only when it already holds an item, so an oversized item gets a line of its
        // own rather than leaving an empty line.
        if (lineWidth > 0 && needed > area.width()) flush();
        lineWidth = lineWidth == 0 ? size.width() : lineWidth + spacing_ + size.width();
        lineHeight = std::max(lineHeight, size.height());
        line.append({item, size, rightAligned_[i]});
    }
    flush();
    const int used = y - area.y() - (y > area.y() ? spacing_ : 0);
    const QMargins margins = contentsMargins();
    return used + margins.top() + margins.bottom();
}
