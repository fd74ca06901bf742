/*
 * Holds one content widget in a strip that scrolls only sideways, with no vertical bar. Its height
 * is the content's height, plus the horizontal bar's height while that bar is shown. Event filters
 * on the bar and the content call updateGeometry so that the parent layout reads the new height
 * again.
 */
#include "app/horizontal_scroll_area.h"

#include <QEvent>
#include <QScrollBar>

HorizontalScrollArea::HorizontalScrollArea(QWidget* content, QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // A fixed vertical policy makes the strip exactly as tall as sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // The strip grows by the scroll bar's height while the bar is shown.
    horizontalScrollBar()->installEventFilter(this);
    content->installEventFilter(this);
}

int HorizontalScrollArea::NeededHeight() const {
    // Uses the larger of the content's minimum and preferred heights.
    int height = widget() ? widget()->minimumSizeHint().height() : 0;
    if (widget()) height = qMax(height, widget()->sizeHint().height());
    if (horizontalScrollBar()->isVisibleTo(this))
        height += horizontalScrollBar()->sizeHint().height();
    return height;
}

QSize HorizontalScrollArea::sizeHint() const {
    return {widget() ? widget()->sizeHint().width() : 0, NeededHeight()};
}

// A minimum width of 0 lets the window become narrower than the strip; scrolling covers the rest.
QSize HorizontalScrollArea::minimumSizeHint() const { return {0, NeededHeight()}; }

void HorizontalScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // With ScrollBarAsNeeded, a resize can show or hide the bar, which changes the height needed.
    updateGeometry();
}

bool HorizontalScrollArea::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest: updateGeometry(); break;
        default: break;
    }
    // Only observes events: the base result is returned, so no event is swallowed.
    return QScrollArea::eventFilter(watched, event);
}
