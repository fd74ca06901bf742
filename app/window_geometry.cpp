#include "app/window_geometry.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>
#include <utility>

namespace {

QString SettingsKey(const QString& key) { return QStringLiteral("windows/%1/geometry").arg(key); }

}  // namespace

void CentreWindowOn(QWidget* window, const QWidget* on) {
    const QPoint centre = on->frameGeometry().center();
    const QRect frame = window->frameGeometry();
    window->move(centre.x() - frame.width() / 2, centre.y() - frame.height() / 2);
}

bool RestoreWindowGeometry(QWidget* window, const QString& key) {
    const QByteArray saved = QSettings().value(SettingsKey(key)).toByteArray();
    return !saved.isEmpty() && window->restoreGeometry(saved);
}

void SaveWindowGeometry(const QWidget* window, const QString& key) {
    QSettings().setValue(SettingsKey(key), window->saveGeometry());
}

WindowGeometryKeeper::WindowGeometryKeeper(QWidget* window, QString key, QWidget* centreOn)
    : QObject(window), window_(window), key_(std::move(key)), centreOn_(centreOn) {
    window->installEventFilter(this);
}

void WindowGeometryKeeper::SaveIfShown() const {
    if (placed_) SaveWindowGeometry(window_, key_);
}

bool WindowGeometryKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::Show:
            // Placed before the window appears; later showings keep where it was left.
            if (placed_) break;
            placed_ = true;
            if (!RestoreWindowGeometry(window_, key_) && centreOn_ != nullptr &&
                centreOn_ != window_)
                CentreWindowOn(window_, centreOn_);
            break;
        case QEvent::Hide:
        case QEvent::Close: SaveIfShown(); break;
        default: break;
    }
    return false;
}
