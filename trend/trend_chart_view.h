// A chart view that zooms and pans: drag a rectangle to zoom in, the wheel zooms about the
// middle, the arrow keys or a middle-button drag pan, right click zooms out again.
#pragma once

#include <QChartView>
#include <QPointF>

class TrendChartView final : public QChartView {
    Q_OBJECT

public:
    explicit TrendChartView(QChart* chart, QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool panning_ = false;
    QPointF lastPan_;
};
