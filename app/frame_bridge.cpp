#include "app/frame_bridge.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "protocol/device_protocol.h"

namespace {

// Every frame comes from the pool, so a queue with one place per pool frame never overflows.
class FrameQueue {
public:
    // False when full (a frame from outside the pool); the caller keeps the frame.
    // wasEmpty tells the producer that the consumer needs waking.
    bool Push(DeviceFrame* frame, bool& wasEmpty) {
        if (count_ == frames_.size()) return false;
        wasEmpty = count_ == 0;
        frames_[(head_ + count_) % frames_.size()] = frame;
        ++count_;
        return true;
    }
    DeviceFrame* Pop() {
        if (count_ == 0) return nullptr;
        DeviceFrame* frame = frames_[head_];
        head_ = (head_ + 1) % frames_.size();
        --count_;
        return frame;
    }

private:
    std::array<DeviceFrame*, kFramePoolSize> frames_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// Held while queueing and while changing the target, so that a window being destroyed waits
// until a post in flight has reached the queue and then gets its frames released.
std::mutex bridgeMutex;
QObject* target = nullptr;
FrameQueue queue;
int wakeFd = -1;
// Lives on the window thread; made with the first window, kept while one is registered.
std::unique_ptr<QSocketNotifier> notifier;

DeviceFrame* NextFrame() {
    const std::lock_guard lock(bridgeMutex);
    return queue.Pop();
}

// Window thread. One frame at a time under the lock, none while a handler runs: a handler may
// send again or open a dialog whose event loop drains the rest itself.
void DrainQueue() {
    std::uint64_t wakeups = 0;
    [[maybe_unused]] const ssize_t ignored = ::read(wakeFd, &wakeups, sizeof wakeups);
    while (DeviceFrame* frame = NextFrame()) {
        QObject* receiver = nullptr;
        {
            const std::lock_guard lock(bridgeMutex);
            receiver = target;
        }
        FrameEvent event(frame);  // releases the frame unless the receiver takes it
        if (receiver != nullptr) QCoreApplication::sendEvent(receiver, &event);
    }
}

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
    if (window != nullptr && wakeFd < 0) wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (window != nullptr && !notifier && wakeFd >= 0) {
        notifier = std::make_unique<QSocketNotifier>(wakeFd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                         [] { DrainQueue(); });
    }
    std::array<DeviceFrame*, kFramePoolSize> orphans{};
    std::size_t orphanCount = 0;
    {
        const std::lock_guard lock(bridgeMutex);
        target = window;
        if (window == nullptr) {
            while (DeviceFrame* frame = queue.Pop()) orphans[orphanCount++] = frame;
        }
    }
    for (std::size_t i = 0; i < orphanCount; ++i) ReleaseFrame(orphans[i]);
    // The notifier belongs to the window thread and must not outlive the application object.
    if (window == nullptr) notifier.reset();
}

void PostFrameToWindow(DeviceFrame* frame) {
    if (frame == nullptr) return;
    bool queued = false;
    bool wake = false;
    int fd = -1;
    {
        const std::lock_guard lock(bridgeMutex);
        fd = wakeFd;
        queued = target != nullptr && fd >= 0 && queue.Push(frame, wake);
    }
    if (!queued) {
        ReleaseFrame(frame);
        return;
    }
    // Only the first frame of a burst wakes the window thread: its drain takes the rest.
    if (wake) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &one, sizeof one);
    }
}
