// A one-line strip of controls that keeps its natural height and scrolls sideways when the window
// is narrower than the strip, so every control stays reachable at the window's smallest size.
#pragma once

#include <QScrollArea>

class HorizontalScrollArea final : public QScrollArea {
    Q_OBJECT

public:
    explicit HorizontalScrollArea(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int NeededHeight() const;
};
