// The test's thread in the role of the window thread: frames the transport's thread posts are
// queued here and processed by the test, as the main window's message hook would. Every wait is
// bounded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "protocol/device_protocol.h"

class WindowQueue {
public:
    // Installs the poster; one WindowQueue at a time.
    WindowQueue() {
        active_ = this;
        SetWindowPoster(Post);
    }
    // Removes the poster and processes what is left, so no frame stays taken.
    ~WindowQueue() {
        SetWindowPoster(nullptr);
        while (ProcessOne(std::chrono::milliseconds(0))) {
        }
        active_ = nullptr;
    }
    WindowQueue(const WindowQueue&) = delete;
    WindowQueue& operator=(const WindowQueue&) = delete;

    // Processes the oldest posted frame, waiting at most `wait` for one; false when none came.
    bool ProcessOne(std::chrono::milliseconds wait) {
        DeviceFrame* frame = nullptr;
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_for(lock, wait, [this] { return !frames_.empty(); })) return false;
            frame = frames_.front();
            frames_.pop_front();
        }
        ProcessFrame(frame);
        return true;
    }

    // Processes frames until done() holds or `limit` passes; returns done().
    template <typename Done>
    bool ProcessUntil(Done done, std::chrono::milliseconds limit) {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= giveUp) return done();
            ProcessOne(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    static void Post(DeviceFrame* frame) {
        std::lock_guard lock(active_->mutex_);
        active_->frames_.push_back(frame);
        active_->changed_.notify_all();
    }

    static inline WindowQueue* active_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<DeviceFrame*> frames_;
};
