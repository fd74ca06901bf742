// Windows remember their size and position between runs, in QSettings under the organisation
// and application names that main.cpp sets. A secondary window opens centred on the main window
// the first time, and where it was left after that.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Centres `window`'s frame on `on`'s frame.
void CentreWindowOn(QWidget* window, const QWidget* on);
// The geometry saved under `key` put back on `window`; false when none was saved.
bool RestoreWindowGeometry(QWidget* window, const QString& key);
void SaveWindowGeometry(const QWidget* window, const QString& key);

// Watches one window (as its child): on its first showing puts back the remembered geometry or,
// with none saved, centres it on `centreOn` (when given; otherwise the system places it); each
// time it is hidden or closed remembers its geometry.
class WindowGeometryKeeper final : public QObject {
public:
    WindowGeometryKeeper(QWidget* window, QString key, QWidget* centreOn = nullptr);

    // Remembers the geometry now, when the window has been shown; for windows still open at
    // exit, which are never hidden.
    void SaveIfShown() const;
    bool Placed() const { return placed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QString key_;
    QPointer<QWidget> centreOn_;
    bool placed_ = false;
};
