// The bridge from the transport's thread to the window thread: the protocol layer's window poster
// wraps each received frame in a FrameEvent and posts it to the window registered here; the
// window's event filter takes the frame out and runs ProcessFrame on the window thread.
#pragma once

#include <QEvent>

#include "protocol/device_frame.h"

class QObject;

class FrameEvent final : public QEvent {
public:
    // The window message that carries a received frame to the main window.
    static constexpr int kWindowMessage = 0x8001;
    // QEvent::User + kWindowMessage, unless another part of the program took that number first.
    static QEvent::Type EventType();

    explicit FrameEvent(DeviceFrame* frame) : QEvent(EventType()), frame_(frame) {}
    // A frame nobody took (the event was discarded with its receiver) goes back to the pool.
    ~FrameEvent() override;
    FrameEvent(const FrameEvent&) = delete;
    FrameEvent& operator=(const FrameEvent&) = delete;

    // Hands the frame over; the event no longer owns it.
    DeviceFrame* Take();

private:
    DeviceFrame* frame_;
};

// The window the frames go to; nullptr while there is none. A window clears it before it is
// destroyed, so the transport's thread never posts to a dead object.
void SetFrameEventTarget(QObject* target);

// The protocol layer's window poster. Safe from any thread; takes the frame over in every case
// and releases it when no window is registered.
void PostFrameToWindow(DeviceFrame* frame);
