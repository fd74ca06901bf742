/*
 * Saves a window's geometry in QSettings as a byte array under "windows/<key>/geometry", restores
 * it, and centres one window on another within the usable area of that screen.
 * WindowGeometryKeeper applies these through an event filter on its window: on the first Show it
 * places the window once, and on Hide or Close it saves the geometry.
 */
#include "app/window_geometry.h"

#include <QEvent>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

QString SettingsKey(const QString& key) { return QStringLiteral("windows/%1/geometry").arg(key); }

}  // namespace

void CentreWindowOn(QWidget* window, const QWidget* on) {
    const QPoint centre = on->frameGeometry().center();
    const QRect frame = window->frameGeometry();
    // E.g. a 400 by 300 frame centred on the point (960, 540) starts at (760, 390).
    QPoint topLeft(centre.x() - frame.width() / 2, centre.y() - frame.height() / 2);
    // A window larger than the one it is centred on must not start above or left of the screen,
    // where its title bar could not be reached.
    if (const QScreen* screen = on->screen()) {
        const QRect available = screen->availableGeometry();
        // Each coordinate is first limited so the right or bottom edge stays on the screen, then
        // so the left or top edge does; when the window is larger than the screen, the top-left
        // edge wins.
        topLeft.setX(std::max(std::min(topLeft.x(), available.right() + 1 - frame.width()),
                              available.left()));
        topLeft.setY(std::max(std::min(topLeft.y(), available.bottom() + 1 - frame.height()),
                              available.top()));
    }
    window->move(topLeft);
}

bool RestoreWindowGeometry(QWidget* window, const QString& key) {
    const QByteArray saved = QSettings().value(SettingsKey(key)).toByteArray();
    // An empty value means nothing was saved under the key; restoreGeometry's own false covers
    // data it cannot use.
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
    // Returning false for every event, the window's included, lets the window still handle them
    // all.
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::Show:
            // Placed before the window appears; later showings keep where it was left.
            if (placed_) break;
            placed_ = true;
            // With no saved geometry the window is centred, but never on itself; a centreOn_
            // window already destroyed reads as null through QPointer.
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
