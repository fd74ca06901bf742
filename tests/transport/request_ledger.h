// End-to-end protocol tests over the real UDP transport: the protocol core opened on the default
// backend, the test's thread as window thread, and a ledger of every request sent with a handler,
// counting per transaction how it ended (with a reply, or without one).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "protocol/device_protocol.h"
#include "protocol/transport_binding.h"
#include "tests/transport/window_queue.h"

struct RequestEnd {
    int replies = 0;
    int noReplies = 0;
};

// Window thread only.
class RequestLedger {
public:
    // Sends a request wanting a reply and registers the counting handler; false when either was
    // refused.
    bool Send(DeviceAddr device, std::uint16_t target, std::uint16_t code) {
        const std::uint16_t transaction =
            SendDeviceRequest(target, 0, code, kFlagReplyExpected, device, 0, nullptr);
        if (transaction == 0) return false;
        ReplyContext context{};
        std::memcpy(context.bytes, &transaction, sizeof transaction);
        if (RegisterReplyHandler(device, Count, transaction, &context) != 0) return false;
        ends_[transaction];
        ++inFlight_;
        return true;
    }

    int InFlight() const { return inFlight_; }
    const std::map<std::uint16_t, RequestEnd>& Ends() const { return ends_; }
    int Replies() const { return Total(&RequestEnd::replies); }
    int NoReplies() const { return Total(&RequestEnd::noReplies); }

    // Every request sent ended exactly once.
    void ExpectEachEndedOnce() const {
        for (const auto& [transaction, end] : ends_) {
            EXPECT_EQ(end.replies + end.noReplies, 1) << "transaction " << transaction;
        }
        EXPECT_EQ(inFlight_, 0);
    }

    static RequestLedger* active;

private:
    static void Count(DeviceFrame* frame, ReplyContext& context) {
        std::uint16_t transaction;
        std::memcpy(&transaction, context.bytes, sizeof transaction);
        RequestEnd& end = active->ends_[transaction];
        ++(frame != nullptr ? end.replies : end.noReplies);
        --active->inFlight_;
    }

    int Total(int RequestEnd::*field) const {
        int total = 0;
        for (const auto& entry : ends_) total += entry.second.*field;
        return total;
    }

    std::map<std::uint16_t, RequestEnd> ends_;
    int inFlight_ = 0;
};

inline RequestLedger* RequestLedger::active = nullptr;

class DeviceLinkE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        RequestLedger::active = &ledger;
        SetTransportBackend(nullptr);
        LocalNodeId = 0x8177;
        InitRequestTable();
        InitFramePool(ForwardToWindow);
        window = std::make_unique<WindowQueue>();
        OpenDeviceLink(1, 0);
        ASSERT_GE(DeviceLinkHandle(), 0);
    }
    void TearDown() override {
        CloseDeviceLink();  // completes whatever still waits
        window.reset();     // processes what was posted
        EXPECT_EQ(FramePoolFreeCount(), kFramePoolSize);
        EXPECT_EQ(RequestTableFreeCount(), kRequestTableSize);
        EXPECT_EQ(PendingRequestCount(), 0);
        RequestLedger::active = nullptr;
    }

    RequestLedger ledger;
    std::unique_ptr<WindowQueue> window;
};
