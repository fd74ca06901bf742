/*
 * Replaces part of QChartView's input handling: the wheel and the plus and minus keys zoom, and
 * the arrow keys and a middle-button drag scroll. All other input goes to QChartView, which keeps
 * the rectangle rubber band. A drag keeps panning_ and lastPan_: press sets them, each move
 * advances lastPan_, and release clears panning_.
 */
#include "trend/trend_chart_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

TrendChartView::TrendChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
    setRubberBand(QChartView::RectangleRubberBand);
    setRenderHint(QPainter::Antialiasing, false);  // thousands of segments stay quick to draw
    setFocusPolicy(Qt::StrongFocus);
}

void TrendChartView::wheelEvent(QWheelEvent* event) {
    // One notch is 120 units, so smaller deltas give 0 steps and are ignored. Several notches in
    // one event still zoom only once, by 1.25 in or 0.8 out.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) return;
    chart()->zoom(steps > 0 ? 1.25 : 0.8);
    event->accept();
}

void TrendChartView::keyPressEvent(QKeyEvent* event) {
    const qreal step = 20;
    switch (event->key()) {
        case Qt::Key_Left: chart()->scroll(-step, 0); break;
        case Qt::Key_Right: chart()->scroll(step, 0); break;
        case Qt::Key_Up: chart()->scroll(0, step); break;
        case Qt::Key_Down: chart()->scroll(0, -step); break;
        case Qt::Key_Plus: chart()->zoomIn(); break;
        case Qt::Key_Minus: chart()->zoomOut(); break;
        default: QChartView::keyPressEvent(event); return;
    }
    event->accept();
}

void TrendChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        panning_ = true;
        lastPan_ = event->position();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void TrendChartView::mouseMoveEvent(QMouseEvent* event) {
    if (panning_) {
        const QPointF delta = event->position() - lastPan_;
        lastPan_ = event->position();
        // Dragging right scrolls left, so the plot follows the pointer. The y sign is kept because
        // screen y grows downward while the chart's scroll y grows upward, the way Key_Up uses it.
        chart()->scroll(-delta.x(), delta.y());
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void TrendChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && panning_) {
        panning_ = false;
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}
