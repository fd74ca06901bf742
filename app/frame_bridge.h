// The bridge from the transport's thread to the window thread. The protocol layer's window
// poster puts each received frame into a fixed queue (one place per pool frame) and wakes the
// window thread through an eventfd watched by a QSocketNotifier; there the queue is drained and
// each frame is handed to the registered window as a FrameEvent (window message 0x8001), sent
// straight to it, whose event filter takes the frame out and runs ProcessFrame. Nothing on this
// path allocates: the queue is fixed, the event lives on the stack.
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
    // A frame nobody took goes back to the pool.
    ~FrameEvent() override;
    FrameEvent(const FrameEvent&) = delete;
    FrameEvent& operator=(const FrameEvent&) = delete;

    // Hands the frame over; the event no longer owns it.
    DeviceFrame* Take();

private:
    DeviceFrame* frame_;
};

// The window the frames go to; nullptr while there is none. Call it on the window's thread: the
// frames are delivered on the thread that registered the window. A window clears it before it
// is destroyed; frames still queued then go back to the pool.
void SetFrameEventTarget(QObject* target);

// The protocol layer's window poster. Safe from any thread; takes the frame over in every case
// and releases it when no window is registered.
void PostFrameToWindow(DeviceFrame* frame);
