// Records what the transport's hooks were called with, from its thread, for the test's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "transport/kvrnet.h"

struct HookCall {
    std::int32_t linkType = 0;
    TransportMessage* record = nullptr;  // the record the hook was given
    std::uint32_t kind = 0;
    std::uint16_t protocol = 0;
    std::uint16_t code = 0;
    std::uint16_t transaction = 0;
    std::uint16_t dataLength = 0;
    std::uint32_t address = 0;
    std::vector<std::uint8_t> data;  // the bytes the record's data held (at most its capacity)
};

class HookRecorder {
public:
    void Record(std::int32_t linkType, TransportMessage* message) {
        HookCall call;
        call.linkType = linkType;
        call.record = message;
        call.kind = message->kind;
        call.protocol = message->protocol;
        call.code = message->code;
        call.transaction = message->transaction;
        call.dataLength = message->dataLength;
        call.address = message->address;
        const std::uint16_t held = message->dataLength < message->dataCapacity
                                       ? message->dataLength
                                       : message->dataCapacity;
        call.data.assign(message->data, message->data + held);
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        changed_.notify_all();
    }

    // Waits (bounded) until at least `count` calls were recorded.
    bool WaitFor(std::size_t count, int timeoutMs = 3000) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return calls_.size() >= count; });
    }

    std::vector<HookCall> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<HookCall> calls_;
};

// Hooks are plain functions: one recorder for receptions and one for completions.
inline HookRecorder received;
inline HookRecorder completed;
inline void ReceiveHook(std::int32_t linkType, TransportMessage* m) {
    received.Record(linkType, m);
}
inline void CompletionHook(std::int32_t linkType, TransportMessage* m) {
    completed.Record(linkType, m);
}
