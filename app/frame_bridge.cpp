#include "app/frame_bridge.h"

#include <QCoreApplication>
#include <QObject>
#include <mutex>

#include "protocol/device_protocol.h"

namespace {

// Held while posting, so that a window being destroyed waits until a post in flight has
// reached its queue; the queue is then cleared by QObject's destructor (FrameEvent releases).
std::mutex targetMutex;
QObject* target = nullptr;

}  // namespace

QEvent::Type FrameEvent::EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(
        QEvent::registerEventType(QEvent::User + FrameEvent::kWindowMessage));
    return type;
}

FrameEvent::~FrameEvent() { ReleaseFrame(frame_); }

DeviceFrame* FrameEvent::Take() {
    DeviceFrame* frame = frame_;
    frame_ = nullptr;
    return frame;
}

void SetFrameEventTarget(QObject* window) {
    const std::lock_guard lock(targetMutex);
    target = window;
}

void PostFrameToWindow(DeviceFrame* frame) {
    if (frame == nullptr) return;
    const std::lock_guard lock(targetMutex);
    if (target == nullptr || QCoreApplication::instance() == nullptr) {
        ReleaseFrame(frame);
        return;
    }
    QCoreApplication::postEvent(target, new FrameEvent(frame));
}
