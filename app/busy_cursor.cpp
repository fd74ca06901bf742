#include "app/busy_cursor.h"

#include <QApplication>
#include <QCursor>

BusyCursor::BusyCursor(RequestOwner owner, QObject* parent, int delayMs)
    : QObject(parent), owner_(owner) {
    delay_.setSingleShot(true);
    delay_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    delay_.setInterval(delayMs);
    connect(&delay_, &QTimer::timeout, this, &BusyCursor::Show);
    SetAwaitObserver(&BusyCursor::Observe, this);
}

BusyCursor::~BusyCursor() {
    SetAwaitObserver(nullptr, nullptr);
    Restore();
}

void BusyCursor::Observe(void* context, RequestOwner owner) {
    auto* cursor = static_cast<BusyCursor*>(context);
    if (owner == cursor->owner_) cursor->Update();
}

void BusyCursor::Update() {
    if (AwaitedCountOf(owner_) > 0) {
        // The delay runs from the first request out, not from the newest.
        if (!shown_ && !delay_.isActive()) delay_.start();
        return;
    }
    delay_.stop();
    Restore();
}

void BusyCursor::Show() {
    if (shown_ || AwaitedCountOf(owner_) == 0) return;
    // The window stays usable while it waits: the busy arrow, not the hourglass alone.
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    shown_ = true;
}

void BusyCursor::Restore() {
    if (!shown_) return;
    QApplication::restoreOverrideCursor();
    shown_ = false;
}
