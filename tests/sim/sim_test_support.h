// Helpers for driving the simulator core without sockets: a hand-driven clock, request
// datagrams built like the console builds them, and decoded replies.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "sim/assignment_table.h"
#include "sim/device_simulator.h"
#include "sim/dos_time.h"
#include "sim/schedule_table.h"
#include "transport/wire.h"

namespace simtest {

using Bytes = std::vector<std::uint8_t>;

// Time moves only through AdvanceMs, so tests decide exactly when queued tests finish.
class ManualClock final : public sim::SimClock {
public:
    std::int64_t MonotonicMs() const override { return ms_; }
    // Local time counts whole elapsed seconds, truncated: after AdvanceMs(3000) it is 16:39:58 + 3
    // s = 16:40:01, but after 2999 ms it is only 16:40:00.
    std::int64_t LocalSeconds() const override { return startLocal_ + (ms_ - kStartMs) / 1000; }
    void AdvanceMs(std::int64_t ms) { ms_ += ms; }

private:
    // Monotonic time starts at a nonzero value, and LocalSeconds subtracts it, so only elapsed
    // time matters.
    static constexpr std::int64_t kStartMs = 5'000'000;
    std::int64_t ms_ = kStartMs;
    // 12 December 2026, 16:39:58 local time when the test starts.
    std::int64_t startLocal_ = sim::CivilToSeconds({2026, 12, 12, 16, 39, 58});
};

// Little-endian words, the way every payload is written.
inline Bytes Words(std::initializer_list<std::uint16_t> words) {
    Bytes bytes;
    for (std::uint16_t word : words) le::AppendU16(bytes, word);
    return bytes;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct RequestFields {
    std::uint16_t target = 0;
    std::uint16_t code = 0;
    Bytes payload;
    wire::Type type = wire::Type::Request;
    std::uint32_t transaction = 0x00012345;
    std::uint16_t destNode = 0xFFFF;
};

// The data header is zeroed and then filled in: byte 1 is 2 for requests and 0 for other types,
// offset 4 holds the destination node, offset 6 the target and offset 10 the console's node id;
// the payload follows the header.
inline Bytes EncodeRequest(const RequestFields& fields) {
    Bytes data(sim::kDataHeaderSize, 0);
    data[1] = fields.type == wire::Type::Request ? 2 : 0;
    le::WriteU16(data.data() + 4, fields.destNode);
    le::WriteU16(data.data() + 6, fields.target);
    le::WriteU16(data.data() + 10, 0x8123);  // the console's node id
    data.insert(data.end(), fields.payload.begin(), fields.payload.end());
    Bytes datagram(wire::kHeaderSize + data.size());
    const wire::Datagram request{fields.type, wire::kDeviceProtocol, fields.code,
                                 fields.transaction, data};
    // The buffer is sized for all of the data, then cut to the length Encode reports writing.
    datagram.resize(wire::Encode(request, datagram));
    return datagram;
}

struct Reply {
    std::uint16_t code = 0;
    std::uint32_t transaction = 0;
    std::uint8_t status = 0;
    std::uint8_t flags = 0;
    std::uint16_t destNode = 0;
    std::uint16_t target = 0;
    std::uint16_t sourceNode = 0;
    std::uint16_t param = 0;
    Bytes payload;

    bool More() const { return (flags & sim::kFlagMore) != 0; }
    // The caller must make sure offset + 2 does not exceed the payload size; no bound is checked
    // here.
    std::uint16_t Word(std::size_t offset) const { return le::ReadU16(payload.data() + offset); }
};

// A datagram that fails to decode, is not a Reply, or is shorter than the data header yields no
// reply, so tests see a missing answer rather than garbage fields.
inline std::optional<Reply> DecodeReply(const Bytes& datagram) {
    wire::Datagram decoded;
    if (!wire::Decode(datagram, decoded) || decoded.type != wire::Type::Reply ||
        decoded.data.size() < sim::kDataHeaderSize)
        return std::nullopt;
    const std::uint8_t* d = decoded.data.data();
    Reply reply;
    reply.code = decoded.code;
    reply.transaction = decoded.transaction;
    reply.status = d[0];
    reply.flags = d[1];
    reply.destNode = le::ReadU16(d + 4);
    reply.target = le::ReadU16(d + 6);
    reply.sourceNode = le::ReadU16(d + 10);
    reply.param = le::ReadU16(d + 12);
    reply.payload.assign(decoded.data.begin() + sim::kDataHeaderSize, decoded.data.end());
    return reply;
}

// A simulator on a manual clock; tests adjust config before the first Device() call.
class SimFixture : public ::testing::Test {
protected:
    // The simulator is built on first use from config and the initial state; later changes to
    // config, or a later UseInitialState, do not reach a simulator already built.
    sim::DeviceSimulator& Device() {
        if (!device_) {
            if (!initial_) {
                // Without UseInitialState the tables start from the defaults for the current
                // config.
                initial_.emplace();
                initial_->assignments = sim::DefaultAssignments(config);
                initial_->schedules = sim::DefaultSchedules();
            }
            device_ = std::make_unique<sim::DeviceSimulator>(config, *initial_, clock);
        }
        return *device_;
    }
    void UseInitialState(const sim::DeviceState& state) { initial_ = state; }

    sim::ServeOutcome Serve(const RequestFields& fields) {
        return Device().Serve(EncodeRequest(fields));
    }

    // Sends a request that must be answered and returns the decoded reply.
    Reply Ask(std::uint16_t target, std::uint16_t code, const Bytes& payload = {}) {
        // Brace order fills target, code and payload, and the other fields keep their defaults, so
        // every Ask is a Request with transaction 0x00012345 to node 0xFFFF.
        const sim::ServeOutcome outcome = Serve({target, code, payload});
        const auto reply = DecodeReply(outcome.reply);
        EXPECT_TRUE(reply.has_value()) << "no reply to code " << code;
        // On a missing reply the failure is recorded and an all-zero Reply is returned, so the
        // test can go on.
        return reply.value_or(Reply{});
    }

    sim::SimConfig config;
    ManualClock clock;

private:
    std::optional<sim::DeviceState> initial_;
    std::unique_ptr<sim::DeviceSimulator> device_;
};

}  // namespace simtest
