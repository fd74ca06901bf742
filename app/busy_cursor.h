// The busy cursor of a window that waits on the Device: shown once a request of the window has
// been awaited longer than a short delay (a quick reply never flickers it), gone as soon as none
// is awaited. The application's override cursor is set and restored in balance.
#pragma once

#include <QObject>
#include <QTimer>

#include "protocol/device_request.h"

class BusyCursor final : public QObject {
public:
    static constexpr int kDelayMs = 300;

    // Watches the requests sent with `owner`; the only await observer while it lives.
    explicit BusyCursor(RequestOwner owner, QObject* parent = nullptr, int delayMs = kDelayMs);
    ~BusyCursor() override;
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    bool Shown() const { return shown_; }
    bool Counting() const { return delay_.isActive(); }  // a request is out, the delay runs

private:
    static void Observe(void* context, RequestOwner owner);
    void Update();
    void Show();
    void Restore();

    RequestOwner owner_;
    QTimer delay_;
    bool shown_ = false;
};
